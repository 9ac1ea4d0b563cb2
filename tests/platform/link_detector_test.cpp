#include "platform/link_detector.h"

#include <gtest/gtest.h>
#include <unicode/utf16.h>

#include <random>
#include <string>
#include <vector>

#include "platform/top_level_domains.h"

namespace quillmere {
namespace {

// A small, fixed list in the public suffix list's own format, so that the rules are tested
// independently of the list installed on the machine.
std::shared_ptr<const TopLevelDomains> testDomains() {
    static const auto domains =
        std::make_shared<const TopLevelDomains>(TopLevelDomains::fromPublicSuffixList(
            "// ===BEGIN ICANN DOMAINS===\n"
            "com\norg\nnet\nde\njp\nio\nit\nco.uk\nmd\npy\nrs\napp\nzip\nрф\nみんな\n"
            "// ===END ICANN DOMAINS===\n"
            "// ===BEGIN PRIVATE DOMAINS===\n"
            "example.local\n"
            "// ===END PRIVATE DOMAINS===\n"));
    return domains;
}

std::vector<std::string> linksIn(const Text& text, const LinkDetector& detector) {
    std::vector<std::string> found;
    for (Range r : detector.matchesInString(text)) {
        found.push_back(text::toUtf8(TextView(text).substr(r.location, r.length)));
    }
    return found;
}

struct Case {
    const char* name;
    const char* input;  // UTF-8
    std::vector<std::string> links;
};

void expectLinks(const std::vector<Case>& cases,
                 const LinkDetector& detector = LinkDetector(testDomains())) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linksIn(text::fromUtf8(c.input), detector), c.links) << c.input;
    }
}

TEST(LinkDetectorSchemes, FindsAddressesWithAScheme) {
    expectLinks({
        {"http", "see http://example.com now", {"http://example.com"}},
        {"https_with_path", "https://example.com/a/b.html", {"https://example.com/a/b.html"}},
        {"ftp", "ftp://files.example.org/pub", {"ftp://files.example.org/pub"}},
        {"upper_case", "HTTP://GOOGLE.COM", {"HTTP://GOOGLE.COM"}},
        {"any_scheme", "open x-man+1.2://host/x", {"x-man+1.2://host/x"}},
        {"misspelt_scheme_is_still_a_scheme", "hppt://example.com", {"hppt://example.com"}},
        {"scheme_after_digits", "1.https://example.com", {"https://example.com"}},
        {"unknown_domain_with_scheme", "http://example.invalid", {"http://example.invalid"}},
        {"localhost_with_port", "http://localhost:8000/x", {"http://localhost:8000/x"}},
        {"single_numeric_label", "http://999", {"http://999"}},
        {"ipv4", "http://192.168.1.1/abc", {"http://192.168.1.1/abc"}},
        {"ipv6", "http://[2001:db8::1]:8080/x", {"http://[2001:db8::1]:8080/x"}},
        {"user_info", "http://user:pass@example.com:8080", {"http://user:pass@example.com:8080"}},
        {"idn_host", "http://bücher.de/ü", {"http://bücher.de/ü"}},
        {"symbol_in_host", "http://✪df.ws/123", {"http://✪df.ws/123"}},
        {"mailto", "mailto:name@example.com", {"mailto:name@example.com"}},
        {"mailto_with_query", "mailto:a@b.org?subject=Hi.", {"mailto:a@b.org?subject=Hi"}},
        {"mailto_single_label", "mailto:foo@bar", {"mailto:foo@bar"}},
        {"two_links", "http://a.org and https://b.org", {"http://a.org", "https://b.org"}},
    });
}

TEST(LinkDetectorSchemes, RejectsBrokenAddresses) {
    expectLinks({
        {"nothing_after_scheme", "http:// and http://", {}},
        {"space_after_scheme", "http:// example.com/path", {"example.com/path"}},
        {"dot_first", "http://.example.com", {}},
        {"dash_first", "http://-example.com", {}},
        {"dash_last", "http://example-.com", {}},
        {"not_ipv4", "http://1.2.3 http://1.2.3.400", {}},
        {"port_too_large", "http://example.com:65536/", {}},
        {"unclosed_ipv6", "http://[::1", {}},
        {"mailto_without_at", "mailto:bar", {}},
        {"scheme_glued_to_word", "_http://example.com éhttp://example.com", {}},
        {"scheme_without_slashes", "note:apple", {}},
    });
}

TEST(LinkDetectorBareNames, FindsNamesWithARealTopLevelDomain) {
    expectLinks({
        {"name", "apple.com", {"apple.com"}},
        {"upper_case_domain", "APPLE.COM", {"APPLE.COM"}},
        {"second_level", "bbc.co.uk/news", {"bbc.co.uk/news"}},
        {"port_query_fragment", "example.org:8080/x?y=1#z", {"example.org:8080/x?y=1#z"}},
        {"many_labels", "s.l.o.w.io", {"s.l.o.w.io"}},
        {"www", "www.apple.com/mac", {"www.apple.com/mac"}},
        {"www_unknown_domain", "www.example.foo", {"www.example.foo"}},
        {"idn_domain", "президент.рф", {"президент.рф"}},
        {"ascii_form_of_idn_domain", "пример.xn--p1ai", {"пример.xn--p1ai"}},
        {"empty_port_is_punctuation", "google.com: it", {"google.com"}},
        {"after_colon", "Links:apple.com", {"apple.com"}},
        {"file_extension_domain_with_path", "docs.rs/serde", {"docs.rs/serde"}},
        {"file_extension_domain_with_port", "my.app:8080", {"my.app:8080"}},
    });
}

TEST(LinkDetectorBareNames, LeavesFileNamesAndDottedWordsAlone) {
    expectLinks({
        {"markdown", "readme.md", {}},
        {"python", "setup.py", {}},
        {"rust", "main.rs", {}},
        {"macos_bundle", "Notes.app", {}},
        {"archive", "photos.zip", {}},
        {"image", "photo.jpg", {}},
        {"version", "v1.2.3", {}},
        {"bare_ipv4", "1.2.3.4", {}},
        {"unknown_domain", "example.coma node.js", {}},
        {"private_suffix_is_no_domain", "printer.local", {}},
        {"path_before", "src/main.rs lib/apple.com", {}},
        {"single_label", "localhost/", {}},
        {"not_www", "wwwww.example", {}},
        {"leading_underscore", "_example.com", {}},
        {"underscore_in_name", "a_b.com", {}},
        {"after_at", "@example.com", {}},
        {"after_hash_or_dollar", "#test.com $test.com", {}},
        {"invalid_port", "google.com:500000", {}},
        {"numbers", "3.14 and 1.5.com", {"1.5.com"}},
        {"missing_space_after_full_stop", "We met in Paris.It rained.Com", {}},
        {"capitalised_domain_with_path", "Apple.Com/mac", {"Apple.Com/mac"}},
    });
}

TEST(LinkDetectorBareNames, NeedsTheListOnlyForBareNames) {
    const LinkDetector withoutList(std::make_shared<const TopLevelDomains>());
    expectLinks(
        {
            {"bare_name", "apple.com", {}},
            {"www", "www.apple.com", {"www.apple.com"}},
            {"scheme", "https://apple.com", {"https://apple.com"}},
            {"email", "me@apple.com", {"me@apple.com"}},
        },
        withoutList);
}

TEST(LinkDetectorEmail, FindsTheAddressItself) {
    expectLinks({
        {"plain", "write to name@example.com today", {"name@example.com"}},
        {"plus_and_dots", "first.last+tag@bbc.co.uk", {"first.last+tag@bbc.co.uk"}},
        {"domain_looking_local_part", "john.doe.gov@mail.com", {"john.doe.gov@mail.com"}},
        {"numeric_local_part", "192.168.1.1@gmail.com", {"192.168.1.1@gmail.com"}},
        {"in_brackets", "(email@example.com)", {"email@example.com"}},
        {"quoted", "'test@example.com'", {"test@example.com"}},
        {"trailing_dot", "name@example.com.", {"name@example.com"}},
        {"after_entity", "&nbsp;me@example.org", {"me@example.org"}},
        {"double_dot", "a..b@example.com", {"b@example.com"}},
        {"unknown_domain", "me@example.pizza", {"me@example.pizza"}},
        {"idn_domain", "почта@пример.рф", {"почта@пример.рф"}},
    });
}

TEST(LinkDetectorEmail, RejectsWhatIsNoAddress) {
    expectLinks({
        {"single_label", "foo@bar", {}},
        {"numeric_domain", "a@1.2.3.4", {}},
        {"dot_before_at", "name.@example.com", {}},
        {"nothing_before", "@example.com", {}},
        {"many_ats", "a@@b.com @@", {}},
        {"one_letter_domain", "a@b.c", {}},
    });
}

TEST(LinkDetectorEnd, StopsAtSpaceControlsAndMarkupCharacters) {
    expectLinks({
        {"space", "https://x.org/a b", {"https://x.org/a"}},
        {"tab", "https://x.org/a\tb", {"https://x.org/a"}},
        {"line_feed", "https://x.org/a\nb", {"https://x.org/a"}},
        {"no_break_space", "https://x.org/a\u00A0b", {"https://x.org/a"}},
        {"ideographic_space", "https://x.org/a\u3000b", {"https://x.org/a"}},
        {"line_separator", "https://x.org/a\u2028b", {"https://x.org/a"}},
        {"control",
         "https://x.org/a\x01"
         "b",
         {"https://x.org/a"}},
        {"zero_width_joiner_stays",
         "https://x.org/പോലൊരാള്‍.html",
         {"https://x.org/പോലൊരാള്‍.html"}},
        {"zero_width_space", "https://x.org/a\u200Bb", {"https://x.org/a"}},
        {"less_than", "https://x.org/a<b", {"https://x.org/a"}},
        {"greater_than", "https://x.org/a>b", {"https://x.org/a"}},
        {"double_quote", "https://x.org/a\"b", {"https://x.org/a"}},
        {"backtick", "https://x.org/a`b", {"https://x.org/a"}},
        {"attachment_character", "https://x.org/a\uFFFC", {"https://x.org/a"}},
        {"ideographic_full_stop", "https://x.org/a\u3002b", {"https://x.org/a"}},
    });
}

TEST(LinkDetectorEnd, LeavesOutTrailingPunctuation) {
    expectLinks({
        {"full_stop", "See https://x.org/a.", {"https://x.org/a"}},
        {"comma", "https://x.org/a, b", {"https://x.org/a"}},
        {"colon", "https://x.org/a: b", {"https://x.org/a"}},
        {"semicolon", "https://x.org/a; b", {"https://x.org/a"}},
        {"marks", "https://x.org/a!?*'~", {"https://x.org/a"}},
        {"closing_quotes", "“https://x.org/a”", {"https://x.org/a"}},
        {"guillemet", "«https://x.org/a»", {"https://x.org/a"}},
        {"many_dots", "https://x.org/path.........", {"https://x.org/path"}},
        {"bare_name_full_stop", "Visit apple.com.", {"apple.com"}},
        {"interior_punctuation_stays", "https://x.org/a.b,c;d!e", {"https://x.org/a.b,c;d!e"}},
        {"trailing_slash_stays", "https://x.org/a/.", {"https://x.org/a/"}},
        {"trailing_dash_stays", "https://x.org/a-", {"https://x.org/a-"}},
    });
}

TEST(LinkDetectorBrackets, KeepsOnlyBalancedClosingBrackets) {
    expectLinks({
        {"balanced_parenthesis",
         "https://en.wikipedia.org/wiki/Bracket_(disambiguation)",
         {"https://en.wikipedia.org/wiki/Bracket_(disambiguation)"}},
        {"parenthesised_bare_name", "(see apple.com)", {"apple.com"}},
        {"parenthesised_url", "(see https://x.org/a)", {"https://x.org/a"}},
        {"balanced_then_closing", "(https://x.org/a_(b))", {"https://x.org/a_(b)"}},
        {"square", "[https://x.org/a]", {"https://x.org/a"}},
        {"balanced_square", "https://x.org/a_[b]", {"https://x.org/a_[b]"}},
        {"braces", "{https://x.org/a}", {"https://x.org/a"}},
        {"balanced_braces", "https://x.org/{a}", {"https://x.org/{a}"}},
        {"closing_then_full_stop", "(https://x.org/a).", {"https://x.org/a"}},
        {"mixed", "[example.com/foo.jpg)]", {"example.com/foo.jpg"}},
    });
}

TEST(LinkDetectorEntities, EndsBeforeAnEntityButKeepsEscapedAmpersands) {
    expectLinks({
        {"nbsp_after_url", "https://x.org&nbsp;next", {"https://x.org"}},
        {"gt_after_name", "apple.com&gt;", {"apple.com"}},
        {"entity_in_path", "https://x.org/a&nbsp;b", {"https://x.org/a"}},
        {"numeric_entity",
         "https://x.org/a&#160;b https://y.org/a&#xA0;",
         {"https://x.org/a", "https://y.org/a"}},
        {"escaped_ampersand_in_query",
         "https://x.org/?a=1&amp;b=2",
         {"https://x.org/?a=1&amp;b=2"}},
        {"raw_ampersand_in_query", "https://x.org/?a=1&b=2", {"https://x.org/?a=1&b=2"}},
        {"numeric_ampersands_in_query",
         "https://x.org/?a=1&#38;b=2&#x26;c=3&#38;",
         {"https://x.org/?a=1&#38;b=2&#x26;c=3"}},
        {"escaped_ampersand_at_end", "https://x.org/?a=1&amp;", {"https://x.org/?a=1"}},
        {"entity_before", "&nbsp;apple.com&nbsp;https://x.org", {"apple.com", "https://x.org"}},
        {"quote_entity_around", "&quot;https://x.org/a&quot;", {"https://x.org/a"}},
    });
}

TEST(LinkDetectorMarkup, NeverLooksInsideTagsOrAnchors) {
    expectLinks({
        {"paragraph", "<p>apple.com</p>", {"apple.com"}},
        {"href", "<a href=\"https://x.org\">here</a>", {}},
        {"anchor_content", "<a href=\"https://x.org\">https://x.org</a> and y.org", {"y.org"}},
        {"upper_case_anchor", "<A HREF='x.org'>x.org</A> y.org", {"y.org"}},
        {"anchor_with_markup_inside", "<a href=\"x.org\"><b>x.org</b> x.org</a>", {}},
        {"img_src", "<img src=\"https://x.org/p.png\">", {}},
        {"unquoted_attribute", "<img src=https://x.org/p.png> z.org", {"z.org"}},
        {"gt_in_quoted_attribute", "<img alt=\"a > b.org\" src=\"c.org\">d.org", {"d.org"}},
        {"apostrophe_in_tag", "<p class=it's>apple.com</p>", {"apple.com"}},
        {"abbr_is_not_an_anchor", "<abbr>x.org</abbr>", {"x.org"}},
        {"anchor_without_end_tag", "<a href=\"x.org\">x.org<p>y.org", {}},
        {"comment", "<!-- x.org --> y.org", {"y.org"}},
        {"unclosed_tag", "y.org <img src=\"x.org", {"y.org"}},
        {"less_than_in_text", "1 < 2 apple.com", {"apple.com"}},
        {"link_up_to_tag", "<div>https://x.org/a<br></div>", {"https://x.org/a"}},
        {"end_tag_reopens", "<a>x.org</a><a>y.org</a>z.org", {"z.org"}},
    });
}

TEST(LinkDetectorPositions, CountsUtf16CodeUnits) {
    const LinkDetector detector(testDomains());
    struct PositionCase {
        const char* name;
        Text input;
        std::vector<Range> ranges;
    };
    const PositionCase cases[] = {
        {"emoji_before", u"🥞 apple.com", {{3, 9}}},
        {"emoji_touching", u"🥞apple.com", {{2, 9}}},
        {"emojis_before_url", u"😀😀 https://x.org", {{5, 13}}},
        {"emoji_in_path", u"https://x.org/😀 a", {{0, 16}}},
        {"emoji_ends_bare_name", u"apple.com😀", {{0, 9}}},
        {"cjk_around", u"日本語。example.com/path。", {{4, 16}}},
        {"lone_surrogate_ends", Text(u"https://x.org/a") + char16_t(0xD800) + u"b", {{0, 15}}},
        {"lone_trail_before", Text(1, char16_t(0xDC00)) + u"apple.com", {{1, 9}}},
        {"idn_name", u"→ президент.рф", {{2, 12}}},
        {"ascending", u"a.org b.org c.org", {{0, 5}, {6, 5}, {12, 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detector.matchesInString(c.input), c.ranges);
    }
}

// Whatever the input, the ranges lie inside the text in ascending order, do not overlap, do not
// split a surrogate pair and hold no markup character.
TEST(LinkDetectorPositions, RangesAreWellFormedForAnyInput) {
    const LinkDetector detector(testDomains());
    const std::vector<Text> pieces = {u"a",   u"com",
                                      u".",   u"/",
                                      u"@",   u":",
                                      u"//",  u"www",
                                      u"(",   u")",
                                      u"<",   u">",
                                      u"&",   u";",
                                      u"amp", u" ",
                                      u"😀",   u"é",
                                      u"1",   u"-",
                                      u"_",   u"?",
                                      u"#",   u"[",
                                      u"]",   u"\"",
                                      u"рф",  u"http",
                                      u"a",   u"=",
                                      u"<a>", u"</a>",
                                      u"'",   Text(1, char16_t(0xD83D))};
    std::mt19937 random(20240601);
    for (int round = 0; round < 2000; ++round) {
        Text input;
        const int length = static_cast<int>(random() % 40);
        for (int k = 0; k < length; ++k) {
            input += pieces[random() % pieces.size()];
        }
        SCOPED_TRACE(text::toUtf8(input));
        std::uint64_t previousEnd = 0;
        for (Range r : detector.matchesInString(input)) {
            ASSERT_GT(r.length, 0u);
            ASSERT_GE(r.location, previousEnd);
            ASSERT_LE(r.end(), input.size());
            ASSERT_FALSE(r.location > 0 && U16_IS_TRAIL(input[r.location]) &&
                         U16_IS_LEAD(input[r.location - 1]));
            ASSERT_FALSE(r.end() < input.size() && U16_IS_TRAIL(input[r.end()]) &&
                         U16_IS_LEAD(input[r.end() - 1]));
            const TextView link = TextView(input).substr(r.location, r.length);
            ASSERT_EQ(link.find_first_of(u"<> \""), TextView::npos);
            previousEnd = r.end();
        }
    }
}

TEST(LinkDetectorSystemList, ReadsTheInstalledPublicSuffixList) {
    if (systemTopLevelDomains().empty()) {
        GTEST_SKIP() << "no public suffix list at " << kPublicSuffixListPath
                     << " (Debian package publicsuffix)";
    }
    expectLinks(
        {
            {"generic", "apple.com", {"apple.com"}},
            {"country", "bbc.co.uk", {"bbc.co.uk"}},
            {"new_generic", "example.pizza", {"example.pizza"}},
            {"idn", "президент.рф", {"президент.рф"}},
            {"file_name", "readme.md photo.jpg", {}},
        },
        LinkDetector());
}

}  // namespace
}  // namespace quillmere
