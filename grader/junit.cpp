/*
 * Builds the whole XML document as one string, which the caller writes out. For each folder,
 * program and class of checks it gathers the test cases into a body while counting them, then
 * wraps the body in a testsuite whose attributes need those counts, and adds them to the totals
 * that the root element shows. Text that comes from cases, learners or programs goes through
 * xml_text on its way in.
 */
#include "junit.hpp"

#include <cstdio>
#include <set>

#include "words.hpp"

namespace grader {

namespace {

// Text for an XML attribute or element: only printable ASCII, line ends and
// UTF-8 that the report itself wrote; the program's bytes reach it made
// visible in ASCII.
std::string xml_text(const std::string& text)
{
    std::string escaped;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        const auto byte = static_cast<unsigned char>(c);
        // The test is on the unsigned byte, since a plain char may be negative here. A Latin-1
        // 0xe8 that starts no UTF-8 sequence comes out as the four characters \xe8, so the
        // document stays valid UTF-8.
        if (byte >= 0x80) {
            // UTF-8 as it is; any other byte, as a folder name in Latin-1 has
            // them, written out as \xNN.
            const std::size_t length = utf8_length(text, at);
            if (length > 0) {
                escaped += text.substr(at, length);
                at += length;
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", byte);
                escaped += hex;
                ++at;
            }
            continue;
        }
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            // XML 1.0 forbids most control characters even when escaped, so they become "?", and
            // tab and carriage return with them; the line end passes, for the failure text's sake.
            if (byte < 0x20 && c != '\n')
                escaped += "?";
            else
                escaped += c;
        }
        ++at;
    }
    return escaped;
}

// A message of the case itself, not of the program: only control bytes hidden.
std::string plain_message(const std::string& message)
{
    std::string plain;
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and accented
    // letters would turn into "?". Line ends are hidden here too, unlike in xml_text.
    for (const char c : message)
        plain += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    return plain;
}

}  // namespace

// Each folder's cases and setting must be non-null and outlive the call. No folders give a
// well-formed document with zero totals.
std::string junit(const std::vector<JunitFolder>& folders)
{
    std::string suites;
    int total_tests = 0;
    int total_failures = 0;
    int total_skipped = 0;
    for (const JunitFolder& folder : folders) {
        const std::vector<Case>& cases = *folder.cases;
        // The document is UTF-8: the report's own words as they are, the
        // program's bytes made visible as on a UTF-8 terminal.
        Setting utf8 = *folder.setting;
        utf8.alphabet = Alphabet::utf8;
        const Setting& setting = utf8;
        for (const std::string& program : setting.programs) {
            // A case for which both has_required and has_choice hold is counted once in each
            // suite, so the totals can exceed the number of cases.
            for (const bool choices : {false, true}) {
                if (choices && !setting.extra)
                    continue;
                std::string body;
                int tests = 0;
                int failures = 0;
                int skipped = 0;
                // Learner "a" and program "girandix" give "a/girandix.required"; with no learner
                // the name starts at the program.
                const std::string classname = (folder.learner.empty() ? "" : folder.learner + "/") + program +
                                              (choices ? ".extra" : ".required");
                for (const Case& c : cases) {
                    if (c.program != program || (choices ? !has_choice(c) : !has_required(c)))
                        continue;
                    ++tests;
                    body += "    <testcase classname=\"" + xml_text(classname) + "\" name=\"" +
                            xml_text(c.test) + "\"";
                    // Asked before the failures, so a case that did not run is never counted as
                    // failed, whatever its checks say.
                    if (c.not_run || c.ending == Ending::skipped) {
                        ++skipped;
                        const std::string why = c.not_run ? "programma mancante" : skip_words(c);
                        body += ">\n      <skipped message=\"" + xml_text(why) + "\"/>\n    </testcase>\n";
                    } else if (choices ? fails_choice(c) : fails_required(c)) {
                        ++failures;
                        // The set tells which words have been seen, while labels keeps them in the
                        // order the checks came: labels A, B, A give "A, B".
                        std::set<std::string> seen;
                        std::string labels;
                        for (const Check* check : failing_checks(c, choices))
                            if (const std::string words = label_words(check->label);
                                seen.insert(words).second)
                                labels += (labels.empty() ? "" : ", ") + plain_message(words);
                        body += ">\n      <failure message=\"" + xml_text(summary_of(c, choices, utf8)) +
                                "\" type=\"" + xml_text(labels) + "\">" +
                                xml_text(failure_text(c, choices, utf8)) + "</failure>\n    </testcase>\n";
                    } else {
                        body += "/>\n";
                    }
                }
                // A program without cases in this class leaves no empty testsuite behind.
                if (tests == 0)
                    continue;
                total_tests += tests;
                total_failures += failures;
                total_skipped += skipped;
                suites += "  <testsuite name=\"" + xml_text(classname) + "\" tests=\"" +
                          std::to_string(tests) + "\" failures=\"" + std::to_string(failures) +
                          "\" errors=\"0\" skipped=\"" + std::to_string(skipped) + "\">\n" + body +
                          "  </testsuite>\n";
            }
        }
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"verifica-programmi\" tests=\"" +
           std::to_string(total_tests) + "\" failures=\"" + std::to_string(total_failures) + "\" skipped=\"" +
           std::to_string(total_skipped) + "\">\n" + suites + "</testsuites>\n";
}

}  // namespace grader
