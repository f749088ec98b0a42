/*
 * Loads mutated copies of settings files the plug-in itself wrote and checks each one: the load
 * ends within a deadline, the values are in range, and the file's bytes are unchanged.
 * writtenSettingsFiles makes the base documents. SettingsMutator applies one to three random edits
 * per case, drawing spliced pieces from those bases, and the loop writes the result into the
 * settings file. Every eighth case also runs a write through UserSettings and compares
 * SharedSettingsFile::read before and after: either the old values are kept, or the unreadable
 * file is moved to a sibling.
 */
#include <gtest/gtest.h>
#include "SettingsTestSupport.h"

#include <cstdlib>

using namespace mbfx::shell;

// Seeded mutations of settings files the plug-in itself writes, each in place when the settings
// load (as at an instance's construction): no crash, no hang, every setting in range, the file
// untouched by the load; and a write after it keeps what the file held (its values, or the file
// itself beside it when it could not be read). STATE_FUZZ_SEED in the environment picks another
// seed for a longer search.
namespace settings_tests
{
    // Adds nothing to SettingsHome, which supplies settingsFile, writeBytes and bytesOf used by
    // the test below.
    struct SettingsFuzz : SettingsHome
    {};

    // Replacements for the text of a val or rev attribute: empty text, NaN and infinity spellings,
    // exponents and integers beyond float and 32- and 64-bit range, hex and partial numbers,
    // escaped and raw markup characters, and non-ASCII bytes.
    const char* const settingsJunk[] = {
        "",
        "nan",
        "nan(123)",
        "\xc2\xa0nan",
        "-nan",
        "inf",
        "-inf",
        "Infinity",
        "1e400",
        "-1e400",
        "1e4294967296",
        "1e-4294967296",
        "1e99999999999",
        "99999999999",
        "999999999999999999",
        "1000000000000000000",
        "18446744073709551617",
        "0",
        "-2147483648",
        "2147483648",
        "0x10",
        "12abc",
        ".",
        "-",
        "+1",
        " 7",
        "0.1",
        "12",
        "&amp;",
        "&lt;a&gt;",
        "&#0;",
        "&#xD800;",
        "\xc3\xa9",
        "\"",
        "<",
        "&",
    };

    // Markup that hides nesting from a count of opening and closing tags.
    const char* const nestingPieces[] = { "<a>", "<a><!--</-->", "<a><![CDATA[</]]>", "<a b=\"</\">", "<a><?p </?>" };

    // Adds the integer value of STATE_FUZZ_SEED to base; atoll gives 0 for text that is not a
    // number, so such a value leaves base as it is.
    juce::int64 settingsSeed (juce::int64 base)
    {
        if (const char* env = std::getenv ("STATE_FUZZ_SEED"))
            return base + std::atoll (env);
        return base;
    }

    // rng is the test's own generator, so the mutator's draws interleave with the loop's choice of
    // base, and every case follows from the seed alone.
    struct SettingsMutator
    {
        juce::Random& rng;
        std::vector<std::string> donors;

        // A position from 0 to s.size() inclusive, so an insertion may land at the very end;
        // nextInt(n) yields 0 to n-1.
        size_t at (const std::string& s) { return (size_t) rng.nextInt ((int) s.size() + 1); }

        void mutate (std::string& s)
        {
            // One to three operations per case, weighted out of 100: 15 flip, 10 cut, 10 splice,
            // 30 junkValue, 10 duplicateValue, 15 nest and 10 declareType.
            for (int n = 1 + rng.nextInt (3); --n >= 0;)
            {
                const int op = rng.nextInt (100);
                if (op < 15)
                    flip (s);
                else if (op < 25)
                    cut (s);
                else if (op < 35)
                    splice (s);
                else if (op < 65)
                    junkValue (s);
                else if (op < 75)
                    duplicateValue (s);
                else if (op < 90)
                    nest (s);
                else
                    declareType (s);
            }
        }

        void flip (std::string& s)
        {
            static const char specials[] = { '<', '>', '&', '"', '=', '/', '!', '?', '-', '[', ']', 'e', '0', '\0', '\xff' };
            // Overwrites one to four bytes, each either a random byte or one of the characters
            // above; the loop stops on an empty string, where there is no index to pick.
            for (int n = 1 + rng.nextInt (4); --n >= 0 && ! s.empty();)
                s[(size_t) rng.nextInt ((int) s.size())] = rng.nextBool() ? (char) rng.nextInt (256)
                                                                          : specials[rng.nextInt ((int) sizeof (specials))];
        }

        void cut (std::string& s)
        {
            const auto from = at (s);
            // Either truncates at from or erases up to 99 bytes there; erase clamps the count to
            // what remains after from.
            if (rng.nextBool())
                s.resize (from);
            else
                s.erase (from, (size_t) rng.nextInt (100));
        }

        void splice (std::string& s)
        {
            // Copies up to 199 bytes from a random point of a random donor; substr clamps at the
            // donor's end. The piece is then either inserted or made to overwrite as many bytes at
            // a random point of s.
            const auto& donor = donors[(size_t) rng.nextInt ((int) donors.size())];
            const auto piece = donor.substr (at (donor), (size_t) rng.nextInt (200));
            const auto where = at (s);
            s.erase (where, rng.nextBool() ? piece.size() : 0);
            s.insert (std::min (where, s.size()), piece);
        }

        // The text between the quotes of a val attribute or of a key's revision, or npos.
        std::pair<size_t, size_t> someValue (const std::string& s)
        {
            std::vector<std::pair<size_t, size_t>> found;
            for (const char* attribute : { "val=\"", "rev=\"" })
                for (auto p = s.find (attribute); p != std::string::npos; p = s.find (attribute, p + 1))
                {
                    // Both prefixes are five characters long, so p + 5 is the first byte of the
                    // value. Example: val="1.5" found at p = 10 gives {15, 3}, since the closing
                    // quote is at 18 and 18 - 10 - 5 = 3. A prefix with no closing quote after it
                    // is skipped.
                    const auto close = s.find ('"', p + 5);
                    if (close != std::string::npos)
                        found.push_back ({ p + 5, close - p - 5 });
                }
            if (found.empty())
                return { std::string::npos, 0 };
            return found[(size_t) rng.nextInt ((int) found.size())];
        }

        void junkValue (std::string& s)
        {
            // Leaves s unchanged when it holds no value.
            const auto [start, length] = someValue (s);
            if (start != std::string::npos)
                s.replace (start, length, settingsJunk[rng.nextInt ((int) std::size (settingsJunk))]);
        }

        void duplicateValue (std::string& s)
        {
            // Copies the first <VALUE at or after a random point, through the next />, and puts
            // the copy just before or just after the original, so one name appears twice.
            const auto start = s.find ("<VALUE", at (s));
            const auto end = start == std::string::npos ? start : s.find ("/>", start);
            if (end != std::string::npos)
                s.insert (rng.nextBool() ? start : end + 2, s.substr (start, end + 2 - start));
        }

        // Builds depth copies of one nesting piece, closes them half the time with as many </a>,
        // and inserts the result before a <VALUE or at a random point. Example: depth 2 with "<a>"
        // and closing gives <a><a></a></a>.
        void nest (std::string& s)
        {
            static const int depths[] = { 1, 2, 10, 100, 255, 256, 257, 1000, 20000 };
            const int depth = depths[rng.nextInt ((int) std::size (depths))];
            const std::string piece = nestingPieces[rng.nextInt ((int) std::size (nestingPieces))];
            std::string open;
            for (int i = 0; i < depth; ++i)
                open += piece;
            std::string close;
            if (rng.nextBool())
                for (int i = 0; i < depth; ++i)
                    close += "</a>";

            const auto value = s.find ("<VALUE", at (s));
            // The <VALUE search starts at a random point; when none follows it, or the coin says
            // so, a fresh random position is used instead.
            const auto where = value != std::string::npos && rng.nextBool() ? value : at (s);
            s.insert (where, open + close);
        }

        void declareType (std::string& s)
        {
            // One of three declarations goes before the root element, or anywhere when there is no
            // root: an external subset naming /dev/zero, an external entity z reading it, or an
            // entity b made of eight references to a. Half the time a value is then replaced by
            // &z; or &b;.
            static const char* const declarations[] = {
                "<!DOCTYPE PROPERTIES SYSTEM \"/dev/zero\">",
                "<!DOCTYPE PROPERTIES [<!ENTITY z SYSTEM \"/dev/zero\">]>",
                "<!DOCTYPE PROPERTIES [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>",
            };
            const auto root = s.find ("<PROPERTIES");
            s.insert (root == std::string::npos ? at (s) : root, declarations[rng.nextInt ((int) std::size (declarations))]);
            if (rng.nextBool())
            {
                const auto [start, length] = someValue (s);
                if (start != std::string::npos)
                    s.replace (start, length, rng.nextBool() ? "&z;" : "&b;");
            }
        }
    };

    // Files the plug-in writes: the defaults, and values of every kind set.
    std::vector<std::string> writtenSettingsFiles (const juce::File& file)
    {
        std::vector<std::string> files;
        // Starts with no file, so this load finds none and the save writes the defaults.
        file.deleteFile();
        {
            UserSettings s;
            s.loadSettings();
            s.saveSettings();
        }
        files.push_back (SettingsHome::bytesOf (file));
        {
            // There is no explicit save here; the bytes are read only after the block, once the
            // instance has ended, so whatever it wrote by then is in the second base.
            UserSettings s;
            s.loadSettings();
            s.presetFolderChosen (juce::File (juce::String (juce::CharPointer_UTF8 ("/tmp/Fuzz & <Friends> \"\xc3\xa9\""))));
            s.fxUnitPresetLocation = "/tmp/units";
            s.openGlOn = true;
            s.resizeWidthMode = true;
            s.setWindowSize (1495, 480);
            s.setResizeRightCorner (false);
            s.setScaleFactor (480.0f / 370.0f);
        }
        files.push_back (SettingsHome::bytesOf (file));
        // Leaves no file behind; the bases live on only as the returned strings.
        file.deleteFile();
        return files;
    }

    // ASSERT_ macros return only from this function, so the caller checks HasFatalFailure. Only
    // the scale (finite and within minScale..maxScale) and the width (at least 1) are checked.
    void expectInRange (const UserSettings& s, const std::string& what)
    {
        ASSERT_TRUE (std::isfinite (s.scaleFactor)) << what;
        ASSERT_GE (s.scaleFactor, UserSettings::minScale) << what;
        ASSERT_LE (s.scaleFactor, UserSettings::maxScale) << what;
        const auto [w, h] = s.getWindowSize();
        ASSERT_GE (w, 1) << what;
        (void) h;
    }

    // Keeps failure messages readable: at most the first 400 bytes, printable ASCII kept, every
    // other byte as \xNN, and " ..." when cut. Where char is signed, bytes above 0x7f compare
    // below 0x20 and so are escaped too; the cast prints their unsigned value.
    std::string printable (const std::string& s)
    {
        std::string text;
        for (const auto c : s.substr (0, 400))
            text += c >= 0x20 && c < 0x7f ? std::string (1, c) : juce::String::formatted ("\\x%02x", (unsigned char) c).toStdString();
        return s.size() > 400 ? text + " ..." : text;
    }
}

using settings_tests::SettingsFuzz;

TEST_F (SettingsFuzz, MutatedFilesLoadInRangeAndAWriteLosesNothing)
{
    const auto file = settingsFile();
    const auto bases = settings_tests::writtenSettingsFiles (file);
    // The sibling a write is expected to move an unreadable file to.
    const auto aside = file.getSiblingFile ("VU-ZODOVA2 deza.ini.unreadable");

    const auto seed = settings_tests::settingsSeed (0x5e77);
    // Every case draws from this one generator, so case c depends on all the draws before it;
    // reproducing it means rerunning from the same seed.
    juce::Random rng (seed);
    settings_tests::SettingsMutator mutator { rng, bases };

    constexpr int cases = 1500;
    for (int c = 0; c < cases; ++c)
    {
        // Each case mutates a fresh copy of a base, so edits never build up from case to case.
        auto text = bases[(size_t) rng.nextInt ((int) bases.size())];
        mutator.mutate (text);
        const auto what = "seed " + std::to_string (seed) + " case " + std::to_string (c) + ": " + settings_tests::printable (text);
        writeBytes (file, text);

        // The load runs under a deadline, so a hang fails the case.
        settings_tests::runWithinDeadline (what, [&] {
            UserSettings s;
            s.loadSettings();
            settings_tests::expectInRange (s, what);
        });
        // Ends the test at the first fatal failure from the range check or from runWithinDeadline.
        if (HasFatalFailure())
            return;
        // Loading alone must never change the file, byte for byte.
        ASSERT_TRUE (bytesOf (file) == text) << what << ": a load changed the file";

        // Every eighth case: a write on top of the mutated file.
        if (c % 8 != 0)
            continue;
        // Clears any file set aside by an earlier case, so the checks below see only this case's.
        aside.deleteFile();
        // Read before the write, to learn whether the mutated file was readable and which values
        // it held.
        const auto before = SharedSettingsFile::read (file);
        settings_tests::runWithinDeadline (what, [] {
            UserSettings s;
            s.loadSettings();
            // Sets a scale different from the loaded one, so the write has a change to carry: 3,
            // or 4 when the load gave 3.
            s.setScaleFactor (s.scaleFactor == 3.0f ? 4.0f : 3.0f);
        });

        const auto after = SharedSettingsFile::read (file);
        ASSERT_EQ (after.status, SharedSettingsFile::Status::readable) << what;
        // An unreadable input must sit beside the new file byte for byte, and the new file holds
        // exactly eight values.
        if (before.status == SharedSettingsFile::Status::unreadable)
        {
            ASSERT_TRUE (bytesOf (aside) == text) << what << ": the unreadable file was not kept beside";
            ASSERT_EQ (after.values.size(), 8) << what;
        }
        else
        {
            // For a readable input nothing is set aside, and every key keeps its value except
            // window_scalefactor, which this write changed.
            ASSERT_FALSE (aside.exists()) << what;
            for (int k = 0; k < before.values.size(); ++k)
            {
                // getAllKeys and getAllValues share one index, so k pairs each key with its value.
                const auto& key = before.values.getAllKeys()[k];
                if (key != "window_scalefactor")
                {
                    ASSERT_EQ (after.values[key], before.values.getAllValues()[k]) << what << ": " << key;
                }
            }
        }
    }
}
