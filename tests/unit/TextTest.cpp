/*
 * Checks the UTF-8 and UTF-16 conversions, the case-insensitive comparisons and the path helpers
 * on strings and std::filesystem paths.
 */
#include "common/Text.h"
#include "common/PathText.h"

#include <gtest/gtest.h>

namespace zarvo {
namespace {

TEST(Text, Utf8RoundTripKeepsInvalidBytes) {
    // Besides valid text, the cases hold stray bytes, an overlong form, an encoded surrogate and a
    // cut sequence; each must come back byte for byte, so FromUtf8 keeps them in a form that
    // ToUtf8 can reverse.
    const std::string cases[] = {
        "plain",       "caf\xc3\xa9",       "\xd0\x9a\xd0\xb8\xd1\x97\xd0\xb2", "\xf0\x9f\x98\x80",
        "bad\xff\xfe", "\xc0\xaf overlong", "\xed\xa0\x80 surrogate",           "cut\xe2\x82"};
    for (const auto& utf8 : cases) {
        EXPECT_EQ(ToUtf8(FromUtf8(utf8)), utf8) << utf8;
    }
    EXPECT_EQ(FromUtf8("caf\xc3\xa9"), u"caf\u00e9");
    // A character above U+FFFF becomes two UTF-16 code units.
    EXPECT_EQ(FromUtf8("\xf0\x9f\x98\x80"), u"\U0001F600");
}

TEST(Text, CaseInsensitiveComparison) {
    EXPECT_TRUE(EqualsNoCase(u"Zarvo Desktop", u"zARVO dESKTOP"));
    EXPECT_TRUE(EqualsNoCase(u"\u00e9t\u00e9", u"\u00c9T\u00c9"));
    EXPECT_TRUE(EqualsNoCase(u"\u043a\u0438\u0457\u0432", u"\u041a\u0418\u0407\u0412"));
    EXPECT_FALSE(EqualsNoCase(u"dir", u"dir\\"));
    // Case is ignored in the ordering too: "a" sorts before "B" although code unit 97 is above 66.
    EXPECT_LT(CompareNoCase(u"a", u"B"), 0);
    EXPECT_GT(CompareNoCase(u"b", u"A"), 0);
}

TEST(PathText, SplitsAtThePlatformSeparator) {
    const char16_t s = PathSeparator();
    const WString path = WString(u"dir") + s + u"sub" + s + u"sea.photo.jpg";
    EXPECT_EQ(FileNameOf(path), u"sea.photo.jpg");
    EXPECT_EQ(DirectoryOf(path), WString(u"dir") + s + u"sub");
    EXPECT_EQ(ExtensionOf(path), u".jpg");
    // Only the last name is searched for a dot, so the "a.b" directory gives no extension.
    EXPECT_EQ(ExtensionOf(WString(u"a.b") + s + u"noext"), u"");
    EXPECT_EQ(FileNameOf(u"bare"), u"bare");
    EXPECT_EQ(DirectoryOf(u"bare"), u"");
}

// "pics2" begins with the same text as "pics" but is a sibling, so a plain prefix test on the text
// would not give these results.
TEST(PathText, TellsAFoldersOwnPathsAndNoSiblings) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path("w") / "pics";
    const struct {
        fs::path path;
        bool under;
    } cases[] = {
        {folder, true},
        {folder / "a.jpg", true},
        {folder / "sub" / "b.jpg", true},
        {fs::path("w") / "pics2" / "a.jpg", false},
        {fs::path("w"), false},
    };
    // With folder / "" the folder path itself gives false, while every path inside it still gives
    // true.
    for (const auto& c : cases) {
        EXPECT_EQ(IsSameOrUnder(c.path, folder), c.under) << c.path;
        // A folder named with its separator at the end holds the same paths.
        EXPECT_EQ(IsSameOrUnder(c.path, folder / ""), c.under && c.path != folder) << c.path;
    }
    // The separator that folder / "" adds is dropped, and a path without one comes back unchanged.
    EXPECT_EQ(WithoutTrailingSeparator(folder / ""), folder);
    EXPECT_EQ(WithoutTrailingSeparator(folder), folder);
}

} // namespace
} // namespace zarvo
