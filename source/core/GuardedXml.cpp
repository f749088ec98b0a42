#include "core/GuardedXml.h"

#include <cerrno>
#include <cstring>

#if ! JUCE_WINDOWS
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mbfx::core
{

namespace
{
    bool contains (const char* text, size_t length, const char* what)
    {
        const auto n = std::strlen (what);
        if (length < n)
            return false;
        for (size_t i = 0; i + n <= length; ++i)
            if (text[i] == what[0] && std::memcmp (text + i, what, n) == 0)
                return true;
        return false;
    }
}

bool isAcceptableXmlText (const char* utf8, size_t length, const XmlTextLimits& limits)
{
    if (utf8 == nullptr || length > limits.maxBytes)
        return false;

    // The declaration may open the document; any other processing instruction is refused: inside
    // an element and followed by text, the framework's parser steps back in front of it for ever.
    size_t start = 0;
    if (length >= 3 && (unsigned char) utf8[0] == 0xef && (unsigned char) utf8[1] == 0xbb && (unsigned char) utf8[2] == 0xbf)
        start = 3;
    while (start < length && juce::CharacterFunctions::isWhitespace (utf8[start]))
        ++start;
    bool declarationAllowed = true;

    int equalsSigns = 0, elementOpenings = 0;
    for (size_t i = 0; i < length; ++i)
    {
        if (utf8[i] == '=' && ++equalsSigns > limits.maxAttributes)
            return false;

        if (utf8[i] == '<')
        {
            const char next = i + 1 < length ? utf8[i + 1] : 0;
            if (next == '?')
            {
                if (! (declarationAllowed && i == start))
                    return false;
                declarationAllowed = false;
            }
            else if (next != '/' && next != '!' && ++elementOpenings > limits.maxElements)
                return false;
        }
    }

    return ! contains (utf8, length, "<!DOCTYPE");
}

std::unique_ptr<juce::XmlElement> parseGuardedXml (const juce::String& text, const XmlTextLimits& limits)
{
    // Checked on the length first: a text far beyond the limit is never copied.
    if (text.getNumBytesAsUTF8() > limits.maxBytes)
        return {};

    const auto* utf8 = text.toRawUTF8();
    if (! isAcceptableXmlText (utf8, std::strlen (utf8), limits))
        return {};

    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> parseGuardedXml (const char* utf8, size_t length, const XmlTextLimits& limits)
{
    if (utf8 == nullptr || length > limits.maxBytes || length > (size_t) std::numeric_limits<int>::max()
        || ! juce::CharPointer_UTF8::isValidString (utf8, (int) length))
        return {};

    return parseGuardedXml (juce::String::fromUTF8 (utf8, (int) length), limits);
}

bool readSmallRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& content)
{
    content.reset();

#if JUCE_WINDOWS
    if (! file.existsAsFile() || file.getSize() > (juce::int64) maxBytes)
        return false;

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return false;

    juce::MemoryOutputStream out;
    out.writeFromInputStream (stream, (juce::int64) maxBytes + 1);
    if (out.getDataSize() > maxBytes)
        return false;

    content = out.getMemoryBlock();
    return true;
#else
    // Asked before opening, as opening a device can act on it; opened without waiting, as a
    // named pipe without a writer would hold open() for ever; and asked again on what was opened,
    // so a file swapped for a pipe in between is still refused.
    const auto path = file.getFullPathName();
    struct stat before = {};
    if (::stat (path.toRawUTF8(), &before) != 0 || ! S_ISREG (before.st_mode))
        return false;

    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;

    struct stat info = {};
    bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && (size_t) info.st_size <= maxBytes;

    if (ok)
    {
        juce::MemoryOutputStream out;
        char buffer[16384];
        for (;;)
        {
            const auto n = ::read (fd, buffer, sizeof (buffer));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
            {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            out.write (buffer, (size_t) n);
            if (out.getDataSize() > maxBytes)
            {
                ok = false;
                break;
            }
        }
        if (ok)
            content = out.getMemoryBlock();
    }

    ::close (fd);
    return ok;
#endif
}

} // namespace mbfx::core
