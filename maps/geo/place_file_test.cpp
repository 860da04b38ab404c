/*
 * Exercises the place-file lookup in five areas: line matching from a table of cases, first-match
 * order in a small file, lines that cross the 64 KiB read blocks or exceed kMaxPlaceLine, bytes
 * that parse as nothing, and the names of the prefix files. Each test writes its files into its
 * own scratch folder.
 */
#include "maps/geo/place_file.h"

#include <gtest/gtest.h>

#include <string>

#include "maps/geo/geo_test_util.h"

namespace geo {
namespace {

// longitude and latitude are checked only when match is true.
struct LineCase {
    const char* line;
    const char* name;
    bool match;
    double longitude;
    double latitude;
};

TEST(PlaceFile, MatchesLinesInTheExactFormat) {
    const LineCase cases[] = {
        {"Hamilton,175.2833,-37.7833", "Hamilton", true, 175.2833, -37.7833},
        {"  \tHamilton,175.2833,-37.7833", "Hamilton", true, 175.2833, -37.7833},  // leading blanks skipped
        {"Hamilton, 175.5 , -37.5", "Hamilton", true, 175.5, -37.5},
        {"Hamilton,+175,-37 trailing text", "Hamilton", true, 175, -37},
        {"HAMILTON,1,2", "Hamilton", true, 1, 2},        // first letter as written, rest in any case
        {"Hamilton,1,2", "hamilton", true, 1, 2},        // lower case also matches its capital
        {"hamilton,1,2", "hamilton", true, 1, 2},
        {"hamilton,1,2", "Hamilton", false, 0, 0},       // a capital matches only itself
        {"Hamilton East,1,2", "Hamilton", false, 0, 0},  // a "," must follow the name
        {"Hamilto,1,2", "Hamilton", false, 0, 0},
        {"Hamilton", "Hamilton", false, 0, 0},
        {"Hamilton,", "Hamilton", false, 0, 0},
        {"Hamilton,175.2", "Hamilton", false, 0, 0},     // no latitude
        {"Hamilton,175.2;-37", "Hamilton", false, 0, 0},
        {"Hamilton,east,-37", "Hamilton", false, 0, 0},
        {"Hamilton,180.5,-37", "Hamilton", false, 0, 0},  // out of range
        {"Hamilton,175,-90.01", "Hamilton", false, 0, 0},
        {"Hamilton,-180,90", "Hamilton", true, -180, 90},
        {"Hamilton,nan,1", "Hamilton", false, 0, 0},
        {"Hamilton,inf,1", "Hamilton", false, 0, 0},
        {"#Hamilton,1,2", "#Hamilton", false, 0, 0},      // comments
        {"!x,1,2", "!x", false, 0, 0},
        {"/x,1,2", "/x", false, 0, 0},
        {";x,1,2", ";x", false, 0, 0},
        {"H,1,2", "H", false, 0, 0},                      // a one-character name is never found
        {"", "Hamilton", false, 0, 0},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " / " + c.name);
        PlaceFilePosition found;
        EXPECT_EQ(MatchPlaceLine(c.line, c.name, found), c.match);
        if (c.match) {
            EXPECT_DOUBLE_EQ(found.longitude, c.longitude);
            EXPECT_DOUBLE_EQ(found.latitude, c.latitude);
        }
    }
}

TEST(PlaceFile, FirstInRangeLineOfTheFileWins) {
    test::ScratchFolder folder;
    const std::string longLine(5000, 'x');
    folder.Write("places.txt",
                 "# comment\r\n"
                 "Napier,999,1\r\n"                  // out of range: skipped
                 + longLine + ",1,2\n"               // a long line is cut, not a crash
                 "Napier," + longLine + "\n"
                 "napier,176.9,-39.5\r\n"
                 "Napier,1,1\n"
                 "Last,3,4");                        // no line end at the end of the file
    PlaceFilePosition found;
    // Lower-case "napier" also accepts "Napier" lines. "Napier,999,1" is out of range, and the
    // truncated "Napier,xxx..." has no readable longitude, so the lower-case line is the first
    // hit.
    ASSERT_TRUE(FindInPlaceFile(folder.path(), "places.txt", "napier", found));
    EXPECT_DOUBLE_EQ(found.longitude, 176.9);
    EXPECT_DOUBLE_EQ(found.latitude, -39.5);
    // A capital accepts only lines that start with "N", so "napier,176.9,-39.5" is passed over and
    // "Napier,1,1" wins.
    ASSERT_TRUE(FindInPlaceFile(folder.path(), "places.txt", "Napier", found));
    EXPECT_DOUBLE_EQ(found.longitude, 1);
    // Found through the final finishLine call, because the file ends without a newline.
    ASSERT_TRUE(FindInPlaceFile(folder.path(), "places.txt", "Last", found));
    EXPECT_DOUBLE_EQ(found.latitude, 4);
    // Kept lines stop at 1024 bytes, so a 1200-character name is longer than any line held and
    // cannot match.
    EXPECT_FALSE(FindInPlaceFile(folder.path(), "places.txt", std::string(1200, 'x'), found));
    EXPECT_FALSE(FindInPlaceFile(folder.path(), "missing.txt", "Napier", found));
}

TEST(PlaceFile, LinesAcrossReadBlocks) {
    test::ScratchFolder folder;
    std::string text;
    while (text.size() < 65536 - 7) text += "Filler,1,1\n";
    text.resize(65536 - 7);
    // Edge starts at byte 65530, so the first block ends after "Edge,5" and ",6" arrives with the
    // next read; the line must carry over between blocks.
    text += "\nEdge,5,6\n";                         // starts just before a 64 KiB block ends
    text += std::string(200000, 'E') + ",1,1\n";   // one line over several blocks
    text += "Tail,7,8";
    folder.Write("big.txt", text);
    PlaceFilePosition found;
    ASSERT_TRUE(FindInPlaceFile(folder.path(), "big.txt", "Edge", found));
    EXPECT_DOUBLE_EQ(found.latitude, 6);
    // Tail comes after the over-long line, so finding it shows that skipping ended at that line's
    // newline.
    ASSERT_TRUE(FindInPlaceFile(folder.path(), "big.txt", "Tail", found));
    EXPECT_DOUBLE_EQ(found.latitude, 8);
    // The 200000-byte line is cut to 1024 "E" characters, so its fifth character is not a "," and
    // nothing matches.
    EXPECT_FALSE(FindInPlaceFile(folder.path(), "big.txt", "EEEE", found));
}

TEST(PlaceFile, MalformedBytesNeverCrash) {
    test::ScratchFolder folder;
    std::string junk;
    for (int i = 0; i < 4096; ++i) junk.push_back(static_cast<char>((i * 131 + 7) % 256));
    // Each line fails in a different way: 1e400 is out of range for from_chars; "0x10" reads 0 and
    // then meets "x" where a "," is needed; "1," has no latitude.
    junk += "\nZz,1e400,2\nZz,0x10,2\nZz,1,";
    folder.Write("junk.txt", junk);
    PlaceFilePosition found;
    EXPECT_FALSE(FindInPlaceFile(folder.path(), "junk.txt", "Zz", found));
}

TEST(PlaceFile, PrefixFileNamesComeFromLettersAndDigitsOnly) {
    EXPECT_EQ(PrefixPlaceFileName("Paris"), "geoplace_pa.txt");
    EXPECT_EQ(PrefixPlaceFileName("PALMERSTON"), "geoplace_pa.txt");
    EXPECT_EQ(PrefixPlaceFileName("1st Avenue"), "geoplace_1s.txt");
    // Two valid characters are not enough, since a prefix file is used only for names of three or
    // more characters.
    EXPECT_EQ(PrefixPlaceFileName("Pa"), "");  // two characters: no prefix file
    // "." and "\" are not letters or digits, so names like these never give a file name.
    EXPECT_EQ(PrefixPlaceFileName("../x"), "");
    EXPECT_EQ(PrefixPlaceFileName("a\\b"), "");
    EXPECT_EQ(PrefixPlaceFileName("\xC9vora"), "");  // accented first letter
}

}  // namespace
}  // namespace geo
