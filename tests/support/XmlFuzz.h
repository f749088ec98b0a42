#pragma once

#include "HostileXml.h"
#include "LongTexts.h"

#include <cstdlib>
#include <string>
#include <vector>

// Seeded mutations of XML documents the plug-in writes (a preset entry, a unit preset), for the
// fuzz tests of the readers of files. STATE_FUZZ_SEED in the environment picks another seed for a
// longer search.
namespace testing_support::xmlfuzz
{
    inline juce::int64 seedFor (juce::int64 base)
    {
        if (const char* env = std::getenv ("STATE_FUZZ_SEED"))
            return base + std::atoll (env);
        return base;
    }

    // Values a number reader must survive.
    inline const char* const junkValues[] = {
        "nan",
        "-nan",
        "nan(123)",
        "\xc2\xa0nan",
        "inf",
        "-Infinity",
        "1e4294967296",
        "1e99999999999",
        "-1e-99999999999",
        "1e0000000000000000001",
        "1e309",
        "-1e400",
        "4.9e-324",
        "0x10",
        "",
        "12abc",
        ".",
        "-",
        " 7",
        "99999999999",
        "-2147483648",
        "0_1_2_3_4",
        "&amp;",
        "&lt;",
        "\xc3\xa9",
    };

    // Damages a document held as UTF-8 bytes: flips, cuts, splices, junk and duplicated
    // attributes, many attributes, a document type, nesting with its "</" hidden in comments,
    // CDATA sections, attribute values and entities, and switched on/off values.
    struct Mutator
    {
        juce::Random& rng;
        std::vector<std::string> donors; // valid documents to splice from
        juce::StringArray names;         // attribute names the documents hold
        juce::StringArray switches;      // on/off attributes among them, set to 0 or 1 now and then

        int pos (const std::string& s) { return rng.nextInt ((int) s.size() + 1); }

        void mutate (std::string& s)
        {
            for (int n = 1 + rng.nextInt (3); --n >= 0;)
            {
                const int op = rng.nextInt (switches.isEmpty() ? 100 : 108);
                if (op < 10)
                    flip (s);
                else if (op < 18)
                    cut (s);
                else if (op < 26)
                    splice (s);
                else if (op < 51)
                    junkValue (s);
                else if (op < 56)
                    longValue (s);
                else if (op < 62)
                    duplicateAttribute (s);
                else if (op < 66)
                    manyAttributes (s);
                else if (op < 68)
                    doctype (s);
                else if (op < 100)
                    nest (s);
                else
                    switchValues (s);
            }
        }

        void switchValues (std::string& s)
        {
            for (int n = 1 + rng.nextInt (3); --n >= 0;)
            {
                const auto name = switches[rng.nextInt (switches.size())];
                const auto [start, length] = findAttribute (s, name);
                if (start != std::string::npos)
                    s.replace (start, length, (" " + name + (rng.nextBool() ? "=\"1\"" : "=\"0\"")).toStdString());
            }
        }

        void flip (std::string& s)
        {
            static const char specials[] = { '<', '>', '&', '"', '\'', '=', '/', '!', '?', '-', '[', ']', ';', '#', 'e', '0', 0, '\n' };
            for (int n = 1 + rng.nextInt (4); --n >= 0 && ! s.empty();)
                s[(size_t) rng.nextInt ((int) s.size())] = rng.nextBool() ? (char) rng.nextInt (256)
                                                                          : specials[rng.nextInt ((int) sizeof (specials))];
        }

        void cut (std::string& s)
        {
            const auto at = (size_t) pos (s);
            if (rng.nextBool())
                s.resize (at);
            else
                s.erase (at, (size_t) rng.nextInt (200));
        }

        void splice (std::string& s)
        {
            const auto& donor = donors[(size_t) rng.nextInt ((int) donors.size())];
            const auto piece = donor.substr ((size_t) pos (donor), (size_t) rng.nextInt (400));
            const auto at = (size_t) pos (s);
            s.erase (at, rng.nextBool() ? piece.size() : 0);
            s.insert (juce::jmin (at, s.size()), piece);
        }

        // The span of ` name="value"`, or npos.
        std::pair<size_t, size_t> findAttribute (const std::string& s, const juce::String& name)
        {
            const auto key = (" " + name + "=\"").toStdString();
            const auto start = s.find (key);
            if (start == std::string::npos)
                return { std::string::npos, 0 };
            const auto close = s.find ('"', start + key.size());
            if (close == std::string::npos)
                return { std::string::npos, 0 };
            return { start, close + 1 - start };
        }

        std::string junkAttribute (const juce::String& name)
        {
            return (" " + name + "=\"").toStdString() + junkValues[rng.nextInt ((int) std::size (junkValues))] + "\"";
        }

        void junkValue (std::string& s)
        {
            for (int n = 1 + rng.nextInt (4); --n >= 0;)
            {
                const auto name = names[rng.nextInt (names.size())];
                const auto [start, length] = findAttribute (s, name);
                if (start != std::string::npos)
                    s.replace (start, length, junkAttribute (name));
            }
        }

        // An attribute's value replaced by a long text, written raw, of characters that grow
        // when saved: around the bound of a kept name, now and then far beyond it.
        void longValue (std::string& s)
        {
            using namespace testing_support::longtexts;
            const auto& kind = kinds[(size_t) rng.nextInt ((int) std::size (kinds))];
            auto value = rng.nextInt (8) == 0 ? textInDocumentBytes (kind, 300 * 1000)
                                              : textOf (kind, rng.nextInt (4), keptNameBytes - 4 + rng.nextInt (8));
            if (rng.nextBool())
                value = "5" + value;

            // The preset name (of either spelling) half of the time, as the text most often kept.
            const int nameIndex = names.indexOf ("presetName", true);
            const auto name = nameIndex >= 0 && rng.nextBool() ? names[nameIndex] : names[rng.nextInt (names.size())];
            const auto [start, length] = findAttribute (s, name);
            if (start != std::string::npos)
                s.replace (start, length, (" " + name + "=" + rawValue (value)).toStdString());
        }

        void duplicateAttribute (std::string& s)
        {
            const auto name = names[rng.nextInt (names.size())];
            const auto [start, length] = findAttribute (s, name);
            if (start != std::string::npos)
                s.insert (rng.nextBool() ? start : start + length, rng.nextBool() ? s.substr (start, length) : junkAttribute (name));
        }

        void manyAttributes (std::string& s)
        {
            static const int counts[] = { 10, 200, 4000, 5000 };
            const int count = counts[rng.nextInt ((int) std::size (counts))];
            std::string extra;
            for (int i = 0; i < count; ++i)
                extra += " m" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";
            const auto end = s.rfind ("/>");
            s.insert (end == std::string::npos ? (size_t) pos (s) : end, extra);
        }

        void doctype (std::string& s)
        {
            const char* declarations[] = { "<!DOCTYPE a SYSTEM \"/dev/zero\">", "<!DOCTYPE a [<!ENTITY e SYSTEM \"/dev/zero\">]>",
                                           "<!DOCTYPE a [<!ENTITY e \"<a><a><a>\">]>" };
            const auto header = s.find ("?>");
            s.insert (header == std::string::npos ? 0 : header + 2, declarations[rng.nextInt (3)]);
        }

        // Levels inside the root element, around it or anywhere, closed or not, each hidden in
        // one of the ways a "</" can hide.
        void nest (std::string& s)
        {
            static const int depths[] = { 1, 2, 3, 100, 255, 256, 257, 1000, 60000 };
            const int depth = depths[rng.nextInt ((int) std::size (depths))];
            const auto& nesting = hostile::nestings[(size_t) rng.nextInt ((int) std::size (hostile::nestings))];
            const bool closed = rng.nextBool();

            std::string body = nesting.insideEntity ? "&" : "";
            for (int i = 0; i < depth; ++i)
                body += nesting.open;
            for (int i = 0; closed && i < depth; ++i)
                body += "</a>";
            if (nesting.insideEntity)
                body += ";";

            const auto end = s.rfind ("/>");
            if (rng.nextBool() && end != std::string::npos)
            {
                // Content of the root element: its tag is the first name after the last "<?...?>".
                const auto open = s.find ('<', s.find ("?>") == std::string::npos ? 0 : s.find ("?>"));
                auto tagEnd = open == std::string::npos ? open : s.find_first_of (" \t\r\n/>", open + 1);
                const auto tag = tagEnd == std::string::npos ? std::string ("a") : s.substr (open + 1, tagEnd - open - 1);
                s.replace (end, 2, ">" + body + "</" + tag + ">");
            }
            else
            {
                s.insert ((size_t) pos (s), body);
            }
        }
    };
}
