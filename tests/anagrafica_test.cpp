// anagrafica.x: records taken down from the console, written as a list
// file only after the final n.
#include <filesystem>
#include <fstream>
#include <memory>

#include "program_run.hpp"
#include "program_texts.hpp"

namespace {

using namespace harness;
using namespace program_texts;

using Files = std::map<std::string, std::string>;

// The program prints this at the end of the cut word, before its next prompt, so expected consoles
// place it between the two prompts. The 20 is spelled out here and in the program's own text,
// apart from its length constant: a new field length means changing all of them.
const std::string troppo_lungo = "Attenzione: testo troppo lungo, tenuti i primi 20 caratteri.\n";
const std::string usage = "\nUsage: anagrafica.x <filename>\n\n";

// Expected only after a final n with the list saved. The space before the newline is part of the
// program's output, since main passes " \n" as the text after the file name.
std::string conferma(const std::string& file)
{
    return "Elenco dei record memorizzato nel file " + file + " \n";
}

std::string fine_input(const std::string& file)
{
    // Goes with an exit status of 1 although the file is written: main reports success only when
    // the list was saved and the user's n ended it.
    return "Fine dell'input: i record completi sono stati memorizzati nel file " + file + " \n";
}

// A record as the list should show it, not as it was typed: a name that the program cuts is given
// here already cut to its 20 bytes.
struct Record {
    std::string nome;
    std::string cognome;
    int eta;
};

// Rebuilds the whole list from the expected records. It serves for the file and also for the
// console when the file can't be had, because the program prints both through the same function.
// The header comes once and a line of stars closes each record, the last included.
std::string elenco(const std::vector<Record>& records)
{
    std::string bytes = "Elenco dei record memorizzati \n*******************\n";
    for (const Record& r : records)
        bytes += "nome = " + r.nome + "\ncognome = " + r.cognome + "\neta' = " + std::to_string(r.eta) +
                 "\n*******************\n";
    return bytes;
}

// Spelled out in full instead of built by elenco(), so that one case checks the layout without
// relying on the helper that the other cases share.
const std::string worked_example_file =
    "Elenco dei record memorizzati \n"
    "*******************\n"
    "nome = Luca\n"
    "cognome = Neri\n"
    "eta' = 41\n"
    "*******************\n"
    "nome = Anna\n"
    "cognome = Bianchi\n"
    "eta' = 29\n"
    "*******************\n";

// A letter sent as two bytes: ten of them fill a field.
const std::string e_grave = "\xc3\xa8";
// A count of zero or less gives an empty string.
std::string ripeti(const std::string& text, int times)
{
    std::string bytes;
    for (int i = 0; i < times; ++i)
        bytes += text;
    return bytes;
}

// These constants are built in the order they stand in this file, so each must stay below those it
// uses and above the table of cases. Ten letters of two bytes make 20 bytes, which fill a field
// exactly and bring no warning.
const std::string dieci_e = ripeti(e_grave, 10);
// 22 bytes, one letter too many: the cut after 20 bytes falls between two letters, so what is kept
// equals dieci_e.
const std::string undici_e = ripeti(e_grave, 11);

// Every byte from 0x80 to 0xff once, in fields of at most 20, one record
// for each two: letters whether char is signed or not.
std::vector<Record> high_byte_records()
{
    std::vector<std::string> fields;
    // The 128 bytes fall into seven fields starting at 128, 148, 168, 188, 208, 228 and 248; the
    // last holds only the eight bytes 248 to 255.
    for (int first = 0x80; first <= 0xff; first += 20) {
        std::string field;
        // The counter is an int because one of type unsigned char could never pass 0xff and the
        // loop would not end.
        for (int byte = first; byte < first + 20 && byte <= 0xff; ++byte)
            field += static_cast<char>(byte);
        fields.push_back(field);
    }
    // Seven fields are an odd number, so an eighth is added: the loop below takes them in pairs
    // and would otherwise read past the end.
    if (fields.size() % 2 != 0)
        fields.push_back("\xff");
    std::vector<Record> records;
    // The eight fields give four records, with ages 0, 2, 4 and 6.
    for (std::size_t i = 0; i < fields.size(); i += 2)
        records.push_back({fields[i], fields[i + 1], static_cast<int>(i)});
    return records;
}

// What is typed for the records, s after each but the last, n after that.
std::string typed(const std::vector<Record>& records)
{
    std::string input;
    // The names must hold no white space, or the program would split them and every later answer
    // would shift by a word. With four records the answers are s, s, s, n.
    for (std::size_t i = 0; i < records.size(); ++i)
        input += records[i].nome + "\n" + records[i].cognome + "\n" + std::to_string(records[i].eta) +
                 (i + 1 < records.size() ? "\ns\n" : "\nn\n");
    return input;
}

const std::vector<Record> high_bytes = high_byte_records();

// Serves as the folder before a run and, where the program must not touch the old list, as the
// folder expected after it too.
const Files vecchio = {{"elenco.txt", "vecchio elenco\n"}};
const std::vector<Record> luca = {{"Luca", "Neri", 41}};

// The rows of the table fill these fields by position, so their order matters. The last three have
// defaults, and a row stops early when it needs none of them.
struct Case {
    // Becomes part of the test's name, for which GoogleTest takes only ASCII letters, digits and
    // underscores, and no duplicates.
    const char* name;
    std::string input;
    // Everything the program writes, byte for byte; what is typed does not appear in it.
    std::string console;
    int status;
    // Empty where the program can't create its file, or where it writes to a device, which leaves
    // nothing in the folder.
    Files after;
    // The arguments after the program's name: exactly one is accepted, and any other number gives
    // the usage text and status 1.
    std::vector<std::string> args = {"elenco.txt"};
    Files before = {};
    bool keep_input_open = false;  // a program that read would wait until killed
};

// Many rows turn on what one read leaves for the next. In SurnameOfTwoWords the surname is De; the
// age read meets Santis, which is not a number, so the age stays 0 and the word stays unread; the
// question then passes over S and a, and takes the n as the answer. In AnswerForseGivesTheNextName
// the s inside forse means yes, and the e left behind is the next first name. Upper-case S and N
// never decide. An age cut off after its sign counts as missing, while one that is not a number
// counts as 0.
const std::vector<Case> cases = {
    // The list, and how the reads share one input.
    {"WorkedExample",
     "Luca\nNeri\n41\ns\nAnna\nBianchi\n29\nn\n",
     record_prompts + question + record_prompts + question + conferma("elenco.txt"),
     0,
     {{"elenco.txt", worked_example_file}}},
    {"OneRecord",
     "Luca\nNeri\n41\nn\n",
     record_prompts + question + conferma("elenco.txt"),
     0,
     {{"elenco.txt", elenco(luca)}}},
    {"ExistingFileReplaced",
     "Luca\nNeri\n41\nn\n",
     record_prompts + question + conferma("elenco.txt"),
     0,
     {{"elenco.txt", elenco(luca)}},
     {"elenco.txt"},
     vecchio},
    {"LongerExistingFileEmptiedFirst",
     "Luca\nNeri\n41\nn\n",
     record_prompts + question + conferma("elenco.txt"),
     0,
     {{"elenco.txt", elenco(luca)}},
     {"elenco.txt"},
     {{"elenco.txt", ripeti("un vecchio elenco assai lungo\n", 100)}}},
    // Every white space byte ends a word, byte 255 is a letter like any other.
    {"WordsEndedByEveryWhiteSpace",
     "\v\fLu\xff"
     "ca\vNe\x7fri\f41\r\t\fn\n",
     record_prompts + question + conferma("elenco.txt"),
     0,
     {{"elenco.txt", elenco({{"Lu\xff"
                              "ca",
                              "Ne\x7fri", 41}})}}},
    {"TwentyCharacterFields",
     "ABCDEFGHIJKLMNOPQRST\nabcdefghijklmnopqrst\n7\nn\n",
     record_prompts + question + conferma("elenco.txt"),
     0,
     {{"elenco.txt", elenco({{"ABCDEFGHIJKLMNOPQRST", "abcdefghijklmnopqrst", 7}})}}},
    {"MultibyteLettersCountAsBytes",
     dieci_e + "\nNeri\n5\nn\n",
     record_prompts + question + conferma("elenco.txt"),
     0,
     {{"elenco.txt", elenco({{dieci_e, "Neri", 5}})}}},
    {"AnswerSiGivesTheNextName",
     "Luca\nNeri\n41\nsi\nBianchi\n29\nn\n",
     record_prompts + question + record_prompts + question + conferma("elenco.txt"),
     0,
     {{"elenco.txt", elenco({{"Luca", "Neri", 41}, {"i", "Bianchi", 29}})}}},
    {"AnswerNoLeavesTheO",
     "Luca\nNeri\n41\nno\n",
     record_prompts + question + conferma("elenco.txt"),
     0,
     {{"elenco.txt", elenco(luca)}}},
    {"OtherAnswersPassedOverInSilence",
     "Luca\nNeri\n41\nS\nN\nok\n\n \t1?\nn\n",
     record_prompts + question + conferma("elenco.txt"),
     0,
     {{"elenco.txt", elenco(luca)}}},
    {"AnswerForseGivesTheNextName",
     "Luca\nNeri\n41\nforse\nBianchi\n29\nn\n",
     record_prompts + question + record_prompts + question + conferma("elenco.txt"),
     0,
     {{"elenco.txt", elenco({{"Luca", "Neri", 41}, {"e", "Bianchi", 29}})}}},
    {"AgeFollowedByAnni",
     "Luca\nNeri\n30 anni\n",
     record_prompts + question + conferma("elenco.txt"),
     0,
     {{"elenco.txt", elenco({{"Luca", "Neri", 30}})}}},
    {"FirstNameOfTwoWords",
     "Maria Luisa\n52\nn\n",
     record_prompts + question + conferma("elenco.txt"),
     0,
     {{"elenco.txt", elenco({{"Maria", "Luisa", 52}})}}},
    {"SurnameOfTwoWords",
     "Luca\nDe Santis\n",
     record_prompts + question + conferma("elenco.txt"),
     0,
     {{"elenco.txt", elenco({{"Luca", "De", 0}})}}},
    {"AgeThatIsNotANumberIsZero",
     "Luca\nNeri\nboh\nn\n",
     record_prompts + question + conferma("elenco.txt"),
     0,
     {{"elenco.txt", elenco({{"Luca", "Neri", 0}})}}},
    {"ZeroNegativeAndSignedAges",
     "Ugo\nPoli\n0\ns\nEva\nRe\n-5\ns\nIda\nPo\n+7\nn\n",
     record_prompts + question + record_prompts + question + record_prompts + question +
         conferma("elenco.txt"),
     0,
     {{"elenco.txt", elenco({{"Ugo", "Poli", 0}, {"Eva", "Re", -5}, {"Ida", "Po", 7}})}}},
    {"EveryHighByteIsALetter",
     typed(high_bytes),
     ripeti(record_prompts + question, static_cast<int>(high_bytes.size())) + conferma("elenco.txt"),
     0,
     {{"elenco.txt", elenco(high_bytes)}}},
    {"Byte255AsAgeIsNotANumber",
     "Luca\nNeri\n\xff\nn\n",
     record_prompts + question + conferma("elenco.txt"),
     0,
     {{"elenco.txt", elenco({{"Luca", "Neri", 0}})}}},
    {"Byte255RightAfterTheAgeDigits",
     "Luca\nNeri\n41\xff\nn\n",
     record_prompts + question + conferma("elenco.txt"),
     0,
     {{"elenco.txt", elenco(luca)}}},
    {"PathShownAsTyped",
     "Luca\nNeri\n41\nn\n",
     record_prompts + question + conferma("./sub//elenco.txt"),
     0,
     {{"sub/altro.txt", "x"}, {"sub/elenco.txt", elenco(luca)}},
     {"./sub//elenco.txt"},
     {{"sub/altro.txt", "x"}}},

    // Words longer than their field: the first 20 characters are kept.
    {"LongFirstNameDropsTheExcess",
     "ABCDEFGHIJKLMNOPQRSTUVWXYZ Neri\n41\nn\n",
     name_prompt + troppo_lungo + surname_prompt + age_prompt + question + conferma("elenco.txt"),
     0,
     {{"elenco.txt", elenco({{"ABCDEFGHIJKLMNOPQRST", "Neri", 41}})}}},
    {"LongSurnameDropsTheExcess",
     "Luca\nabcdefghijklmnopqrstuvwxyz0123456789\n41\nn\n",
     name_prompt + surname_prompt + troppo_lungo + age_prompt + question + conferma("elenco.txt"),
     0,
     {{"elenco.txt", elenco({{"Luca", "abcdefghijklmnopqrst", 41}})}}},
    {"LongMultibyteNameCutAtTwentyBytes",
     undici_e + "\nNeri\n5\nn\n",
     name_prompt + troppo_lungo + surname_prompt + age_prompt + question + conferma("elenco.txt"),
     0,
     {{"elenco.txt", elenco({{dieci_e, "Neri", 5}})}}},

    // Wrong argument counts: nothing asked, nothing read, no file touched.
    {"NoArgument", "Luca\nNeri\n41\nn\n", usage, 1, vecchio, {}, vecchio, true},
    {"TwoArguments", "Luca\nNeri\n41\nn\n", usage, 1, vecchio, {"elenco.txt", "altro.txt"}, vecchio, true},
    {"ThreeArguments", "", usage, 1, vecchio, {"elenco.txt", "a", "b"}, vecchio, true},

    // End of input before a complete record: the old file stays as it was.
    {"EndBeforeAnyName", "", name_prompt + no_record, 1, vecchio, {"elenco.txt"}, vecchio},
    {"EndAfterTheName",
     "Luca\n",
     name_prompt + surname_prompt + no_record,
     1,
     vecchio,
     {"elenco.txt"},
     vecchio},
    {"EndInsideTheSurname", "Luca\nNe", record_prompts + no_record, 1, vecchio, {"elenco.txt"}, vecchio},
    {"EndAfterTheSurname", "Luca\nNeri\n", record_prompts + no_record, 1, vecchio, {"elenco.txt"}, vecchio},
    {"EndAfterTheAgeSign", "Luca\nNeri\n-", record_prompts + no_record, 1, vecchio, {"elenco.txt"}, vecchio},
    {"EndAfterALongSurname",
     "Luca\nabcdefghijklmnopqrstuvwxyz",
     name_prompt + surname_prompt + troppo_lungo + age_prompt + no_record,
     1,
     vecchio,
     {"elenco.txt"},
     vecchio},

    // End of input after complete records: those are written.
    {"EndInTheQuestion",
     "Luca\nNeri\n41\n",
     record_prompts + question + fine_input("elenco.txt"),
     1,
     {{"elenco.txt", elenco(luca)}},
     {"elenco.txt"},
     vecchio},
    {"EndInTheQuestionAfterOtherAnswers",
     "Luca\nNeri\n41\nok S N\n",
     record_prompts + question + fine_input("elenco.txt"),
     1,
     {{"elenco.txt", elenco(luca)}}},
    {"EndRightAfterTheAgeDigits",
     "Luca\nNeri\n41",
     record_prompts + question + fine_input("elenco.txt"),
     1,
     {{"elenco.txt", elenco(luca)}}},
    {"EndAfterAnAgeThatIsNotANumber",
     "Luca\nNeri\nboh",
     record_prompts + question + fine_input("elenco.txt"),
     1,
     {{"elenco.txt", elenco({{"Luca", "Neri", 0}})}}},
    {"EndBeforeTheSecondName",
     "Luca\nNeri\n41\ns\n",
     record_prompts + question + name_prompt + fine_input("elenco.txt"),
     1,
     {{"elenco.txt", elenco(luca)}}},
    {"EndBeforeTheSecondAge",
     "Luca\nNeri\n41\ns\nAnna\nBianchi\n",
     record_prompts + question + record_prompts + fine_input("elenco.txt"),
     1,
     {{"elenco.txt", elenco(luca)}}},

    // A list file that can't be had or written.
    {"MissingDirectory",
     "Luca\nNeri\n41\nn\n",
     record_prompts + question + "Errore: impossibile creare il file manca/elenco.txt, ecco l'elenco:\n" +
         elenco(luca),
     1,
     {},
     {"manca/elenco.txt"}},
    {"MissingDirectoryAtTheEndOfInput",
     "Luca\nNeri\n41\n",
     record_prompts + question + "Errore: impossibile creare il file manca/elenco.txt, ecco l'elenco:\n" +
         elenco(luca),
     1,
     {},
     {"manca/elenco.txt"}},
    {"DirectoryInsteadOfAFile",
     "Luca\nNeri\n41\nn\n",
     record_prompts + question + "Errore: impossibile creare il file sub, ecco l'elenco:\n" + elenco(luca),
     1,
     {{"sub/altro.txt", "x"}},
     {"sub"},
     {{"sub/altro.txt", "x"}}},
    {"FullDisk",
     "Luca\nNeri\n41\nn\n",
     record_prompts + question + "Errore: scrittura del file /dev/full non riuscita, ecco l'elenco:\n" +
         elenco(luca),
     1,
     {},
     {"/dev/full"}},
    {"FullDiskAtTheEndOfInput",
     "Luca\nNeri\n41\n",
     record_prompts + question + "Errore: scrittura del file /dev/full non riuscita, ecco l'elenco:\n" +
         elenco(luca),
     1,
     {},
     {"/dev/full"}},
};

// GoogleTest finds this by the type of its argument, so it must stay in the namespace of Case.
// Without it, a failure would show the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class Anagrafica : public ::testing::TestWithParam<Case> {};

TEST_P(Anagrafica, WritesTheConsoleAndTheListFile)
{
    const Case& c = GetParam();
    // The named fields must keep the order in which the options are declared. Where the input is
    // kept open, a program that read before checking its arguments would wait until the ten
    // seconds are up.
    const Outcome result = run(program("anagrafica.x"), {.args = c.args,
                                                         .input = c.input,
                                                         .keep_input_open = c.keep_input_open,
                                                         .files = c.before,
                                                         .timeout = 10s});
    // Tells a program that waits for input from one that merely gives a wrong result.
    EXPECT_FALSE(result.timed_out);
    EXPECT_BYTES(c.console, result.out);
    EXPECT_EQ(result.exit_status, c.status);
    EXPECT_TRUE(same_files(c.after, result.files));
    // The usage and error texts are expected in the console above, so anything at all on standard
    // error is a failure.
    EXPECT_BYTES("", result.err);
}

// The last argument names each test after its row instead of its index, so that a single case can
// be picked by a filter.
INSTANTIATE_TEST_SUITE_P(Cases, Anagrafica, ::testing::ValuesIn(cases),
                         [](const auto& info) { return info.param.name; });

// Dialogues: each answer is typed only once its prompt is there.
struct Conversation {
    const char* name;
    // Each step holds the text to wait for and then what is typed. When a prompt is answered by
    // input already left over, it has no step of its own and is joined to the next prompt awaited.
    std::vector<Step> steps;
    bool end_input;  // false: the program must end by itself
    // Only what the program writes, on both channels: no typed text is expected in it, not even on
    // a terminal.
    std::string transcript;
    // The records that the file must hold at the end, whichever way the dialogue ended.
    std::vector<Record> records;
};

// The leftovers matter here as in the table above, but now the program must go on by itself where
// they answer for the user. In AgeFollowedByAnni only three steps are typed, yet the question
// still belongs to the transcript. In AnswerSi the last step types N and ok first: only the
// lower-case n after them ends the dialogue.
const std::vector<Conversation> conversations = {
    {"WorkedExample",
     {{name_prompt, "Luca\n"},
      {surname_prompt, "Neri\n"},
      {age_prompt, "41\n"},
      {question, "s\n"},
      {name_prompt, "Anna\n"},
      {surname_prompt, "Bianchi\n"},
      {age_prompt, "29\n"},
      {question, "n\n"}},
     false,
     record_prompts + question + record_prompts + question + conferma("elenco.txt"),
     {{"Luca", "Neri", 41}, {"Anna", "Bianchi", 29}}},
    // The i of si is the next name: the surname prompt comes with no answer.
    {"AnswerSi",
     {{name_prompt, "Luca\n"},
      {surname_prompt, "Neri\n"},
      {age_prompt, "41\n"},
      {question, "si\n"},
      {name_prompt + surname_prompt, "Bianchi\n"},
      {age_prompt, "29\n"},
      {question, "N\nok\n\nn\n"}},
     false,
     record_prompts + question + record_prompts + question + conferma("elenco.txt"),
     {{"Luca", "Neri", 41}, {"i", "Bianchi", 29}}},
    // The n of anni answers the question before the user does.
    {"AgeFollowedByAnni",
     {{name_prompt, "Luca\n"}, {surname_prompt, "Neri\n"}, {age_prompt, "30 anni\n"}},
     false,
     record_prompts + question + conferma("elenco.txt"),
     {{"Luca", "Neri", 30}}},
    // A long word is cut and warned about before the next prompt.
    {"LongFirstName",
     {{name_prompt, "ABCDEFGHIJKLMNOPQRSTUVWXYZ\n"},
      {troppo_lungo + surname_prompt, "Neri\n"},
      {age_prompt, "41\n"},
      {question, "n\n"}},
     false,
     name_prompt + troppo_lungo + surname_prompt + age_prompt + question + conferma("elenco.txt"),
     {{"ABCDEFGHIJKLMNOPQRST", "Neri", 41}}},
    {"EndOfInputInTheQuestion",
     {{name_prompt, "Luca\n"}, {surname_prompt, "Neri\n"}, {age_prompt, "41\n"}, {question, "ok\n"}},
     true,
     record_prompts + question + fine_input("elenco.txt"),
     {{"Luca", "Neri", 41}}},
};

// Holds its own copy of the conversation, so the same one can be run over either channel.
struct DialogueCase {
    Conversation conversation;
    Channel channel;
};

void PrintTo(const DialogueCase& c, std::ostream* os)
{
    *os << c.conversation.name;
}

class AnagraficaDialogue : public ::testing::TestWithParam<DialogueCase> {};

TEST_P(AnagraficaDialogue, ShowsEveryPromptBeforeWaiting)
{
    const Conversation& c = GetParam().conversation;
    // The program must put out each prompt before it waits for input: one left in an output buffer
    // would never reach the other side, and the dialogue would stop at that step.
    const DialogueOutcome result = converse(program("anagrafica.x"), {.args = {"elenco.txt"},
                                                                      .steps = c.steps,
                                                                      .channel = GetParam().channel,
                                                                      .end_input = c.end_input,
                                                                      .timeout = 10s});
    // -1 stands for no stalled step. This check comes first because a stalled dialogue spoils all
    // the results after it.
    EXPECT_EQ(result.stalled_step, -1);
    EXPECT_FALSE(result.timed_out);
    EXPECT_BYTES(c.transcript, result.transcript);
    // An n gives 0. An input that ends at the question gives 1, even though the complete records
    // are saved.
    EXPECT_EQ(result.exit_status, c.end_input ? 1 : 0);
    // Stops the test here when the file is missing, since at() below would throw.
    ASSERT_TRUE(result.files.contains("elenco.txt"));
    EXPECT_BYTES(elenco(c.records), result.files.at("elenco.txt"));
    EXPECT_BYTES("", result.err);
}

std::vector<DialogueCase> dialogue_cases()
{
    std::vector<DialogueCase> all;
    // Five conversations over two channels make ten cases, the terminal ones first.
    for (const Channel channel : {Channel::terminal, Channel::pipes})
        for (const Conversation& c : conversations)
            all.push_back({c, channel});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Channels, AnagraficaDialogue, ::testing::ValuesIn(dialogue_cases()),
                         [](const auto& info) {
                             // Each conversation occurs once per channel, so its name alone would
                             // be a duplicate: the prefix makes TerminalWorkedExample and
                             // PipesWorkedExample. The std::string is needed because two plain
                             // character pointers can't be added.
                             return std::string(info.param.channel == Channel::terminal ? "Terminal"
                                                                                        : "Pipes") +
                                    info.param.conversation.name;
                         });

TEST(AnagraficaList, HundredThousandRecords)
{
    constexpr int count = 100000;
    std::string input;
    std::string console;
    std::vector<Record> records;
    for (int i = 0; i < count; ++i) {
        // Every record differs from the others, so that one lost, doubled or out of place shows.
        // Names run from N0 to N99999, surnames from C100000 down to C1, ages from -50 to 99949,
        // passing through 0 at the fifty-first record.
        const Record r{std::string("N").append(std::to_string(i)),
                       std::string("C").append(std::to_string(count - i)), i - 50};
        input.append(r.nome).append(" ").append(r.cognome).append(" ").append(std::to_string(r.eta));
        // The newline after s is skipped as white space before the next first name. The last
        // answer must be n, or the run would end with status 1 and the other message.
        input.append(i + 1 < count ? " s\n" : " n\n");
        console.append(record_prompts).append(question);
        records.push_back(r);
    }
    console += conferma("elenco.txt");
    const Outcome result =
        run(program("anagrafica.x"), {.args = {"elenco.txt"}, .input = input, .timeout = 120s});
    EXPECT_FALSE(result.timed_out);
    // A stack overflow while the long list is built, written or released would end the program by
    // a signal, and this shows it.
    EXPECT_EQ(result.signal, 0);
    EXPECT_BYTES(console, result.out);
    EXPECT_EQ(result.exit_status, 0);
    ASSERT_TRUE(result.files.contains("elenco.txt"));
    EXPECT_BYTES(elenco(records), result.files.at("elenco.txt"));
    EXPECT_BYTES("", result.err);
}

// Releasing the list one record at a time needs no stack: a million
// records under the usual 8 MiB, with the console sent to a file.
TEST(AnagraficaList, MillionRecordsUnderAnEightMebibyteStack)
{
    constexpr int count = 1'000'000;
    const std::string record = "nome = a\ncognome = b\neta' = 1\n*******************\n";
    std::string input;
    std::string list = "Elenco dei record memorizzati \n*******************\n";
    // Both forms of the input below are eight bytes long, so this is its exact size, 8,000,000
    // bytes.
    input.reserve(8 * count);
    list.reserve(list.size() + record.size() * count);
    for (int i = 0; i < count; ++i) {
        // The blank after s keeps the answer apart from the next record's first name; a line end
        // is not needed between records.
        input += i + 1 < count ? "a b 1 s " : "a b 1 n\n";
        list += record;
    }
    ScratchFolder console_folder;
    const std::filesystem::path console = console_folder.path / "console.txt";
    // The limit is 8,388,608 bytes, just over eight for each record. A release that took one stack
    // frame per record could not fit, as every frame needs more than that. The console goes to a
    // file because the prompts alone come to about a hundred million bytes.
    const Outcome result = run(program("anagrafica.x"), {.args = {"elenco.txt"},
                                                         .input = input,
                                                         .output_path = console.string(),
                                                         .stack_limit = rlim_t{8} << 20,
                                                         .timeout = 300s});
    EXPECT_FALSE(result.timed_out);
    // The list is released after the file is closed, so an overflow there would leave a perfect
    // file: only the signal and the exit status would tell.
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_status, 0);
    ASSERT_TRUE(result.files.contains("elenco.txt"));
    EXPECT_BYTES(list, result.files.at("elenco.txt"));

    // A million prompts: the size, and the last record's dialogue.
    const std::string last = record_prompts + question + conferma("elenco.txt");
    // The first 999,999 records each bring the three prompts and the question; the last brings the
    // confirmation too. The test stops on a wrong size, because the read below counts back from
    // the end.
    ASSERT_EQ(std::filesystem::file_size(console),
              (record_prompts.size() + question.size()) * (count - 1) + last.size());
    std::ifstream file(console, std::ios::binary);
    // The size is unsigned: it is made signed before the minus, which would otherwise wrap it to a
    // huge positive number.
    file.seekg(-static_cast<std::streamoff>(last.size()), std::ios::end);
    // Filled with zero bytes, so a read that falls short leaves some of them and the comparison
    // fails.
    std::string tail(last.size(), '\0');
    file.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    EXPECT_BYTES(last, tail);
    EXPECT_BYTES("", result.err);
}

// The record as the program lays it out: two 21-byte texts, an int, a link.
struct persona_layout {
    char nome[21];
    char cognome[21];
    int eta;
    // Only the size of this struct is used, and it must equal that of the program's own record: a
    // change of a field there has to be repeated here. On x86-64 the two texts take 42 bytes,
    // padding brings the int to 44 and the link to 48, and the whole is 56 bytes.
    std::unique_ptr<persona_layout> successivo;
};

// Memory runs out for the third record: the two before it are saved, in
// place of the old list, before the program says why it stops.
TEST(AnagraficaFaults, MemoryForARecordThatCannotBeHad)
{
    if (address_sanitizer_build)
        GTEST_SKIP() << "the sanitizer's allocator cannot be replaced by the failing one";
    // The preloaded library is told the size of a record and to spare two requests, so the first
    // two records get their memory and the third does not. SUPPORT_DIR must be a string literal,
    // as it is joined to the texts around it by the compiler.
    const Outcome result = run(program("anagrafica.x"),
                               {.args = {"elenco.txt"},
                                .input = "Luca\nNeri\n41\ns\nAnna\nBianchi\n29\ns\nUgo\nPoli\n3\nn\n",
                                .files = vecchio,
                                .environment = {"LD_PRELOAD=" SUPPORT_DIR "/libfailing_malloc.so",
                                                "FAIL_MALLOC_SIZE=" + std::to_string(sizeof(persona_layout)),
                                                "FAIL_MALLOC_SPARE=2"}});
    // No prompt follows the second question: the program asks for a record's memory before it
    // prompts for the first name, so the names typed for the third record are never read.
    EXPECT_BYTES(
        record_prompts + question + record_prompts + question +
            "Errore: memoria insufficiente; i record completi sono stati memorizzati nel file elenco.txt \n",
        result.out);
    // The list is saved, but a status of 0 is kept for a list that the user ended with n.
    EXPECT_EQ(result.exit_status, 1);
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(result.files, (Files{{"elenco.txt", elenco({{"Luca", "Neri", 41}, {"Anna", "Bianchi", 29}})}}));
    EXPECT_BYTES("", result.err);
}

TEST(AnagraficaFaults, ConsoleThatCannotBeWrittenIsAFailure)
{
    // On Linux, writes to /dev/full fail as if the disk had no space left. Here it takes the
    // console, not the list, so the prompts are lost while the input is still read as usual.
    const Outcome result =
        run(program("anagrafica.x"),
            {.args = {"elenco.txt"}, .input = "Luca\nNeri\n41\nn\n", .output_path = "/dev/full"});
    // The list is saved and the answer is n, so main passes true to finish: the failure must come
    // from finish itself, which has to notice the lost console output.
    EXPECT_EQ(result.exit_status, 1);
    ASSERT_TRUE(result.files.contains("elenco.txt"));
    EXPECT_BYTES(elenco(luca), result.files.at("elenco.txt"));
    EXPECT_BYTES("", result.err);
}

// A list file that may be read and not written: the old list stays, and
// the records are shown instead. Root may write any file, so the run is a
// user's of no privilege.
TEST(AnagraficaPermissions, ListFileThatMayNotBeWritten)
{
    const ScratchFolder folder;
    // The file is prepared by hand, with its permissions, and its folder is handed to the run, in
    // place of the plain files that the other tests list.
    prepared_file(folder.path, "elenco.txt", "vecchio\n", readable_by_all);
    const Outcome result = run(program("anagrafica.x"), {.args = {"elenco.txt"},
                                                         .input = "Luca\nNeri\n41\nn\n",
                                                         .folder = folder.path,
                                                         .unprivileged = true});
    // The file can't be opened for writing, so the list follows the error on the console and no
    // confirmation is printed.
    EXPECT_BYTES(record_prompts + question +
                     "Errore: impossibile creare il file elenco.txt, ecco l'elenco:\n" + elenco(luca),
                 result.out);
    EXPECT_EQ(result.exit_status, 1);
    // The old content must be whole: a failed attempt to create the file may not empty it first.
    EXPECT_EQ(result.files, (Files{{"elenco.txt", "vecchio\n"}}));
    EXPECT_BYTES("", result.err);
}

}  // namespace
