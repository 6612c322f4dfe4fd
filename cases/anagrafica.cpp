// anagrafica.x: records taken down from the console, written as a list
// file only after the final n.
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "bytes.hpp"
#include "dialogue.hpp"
#include "folders.hpp"
#include "program_texts.hpp"
#include "programs.hpp"
#include "run.hpp"
#include "table.hpp"

namespace {

using namespace harness;
using namespace program_texts;

// In the expected consoles this warning stands right after the prompt of the word that was cut and
// before the next prompt. The 20 in the text is the same limit that expect_fields_that_fit checks,
// so the two must change together.
const std::string troppo_lungo = "Attenzione: testo troppo lungo, tenuti i primi 20 caratteri.\n";
// Expected whole, blank lines included, for no argument, two arguments and three. In those rows it
// is all the console shows, with no prompt after it.
const std::string usage = "\nUsage: anagrafica.x <filename>\n\n";

// The file name goes in as it was given on the command line, not tidied: for "./sub//elenco.txt"
// the message keeps the dot and the double slash, although the list is looked for under
// sub/elenco.txt.
std::string conferma(const std::string& file)
{
    // The space before the newline is part of the expected bytes, and an editor or a formatter
    // must not drop it.
    return "Elenco dei record memorizzato nel file " + file + " \n";
}

// Expected in place of conferma when input ends after at least one complete record and the list
// could be written. The rows that use it expect status 1 as well, since no final n was read.
std::string fine_input(const std::string& file)
{
    // As in conferma, a space stands between the file name and the newline.
    return "Fine dell'input: i record completi sono stati memorizzati nel file " + file + " \n";
}

// Written out by hand, while the other lists of records expected here come from record_list. This
// is the one place where the layout of the file is held to a literal: a row of asterisks before
// the first record, between records and after the last.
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
// Ten letters of two bytes are 20 bytes, exactly a full field, so this name must be kept whole and
// without a warning.
const std::string dieci_e = repeated(e_grave, 10);
// Eleven letters are 22 bytes. Cut at 20 bytes they leave dieci_e, and the cut falls between two
// letters, so the expected field holds no half letter.
const std::string undici_e = repeated(e_grave, 11);

// Every byte from 0x80 to 0xff once, in fields of at most 20, one record
// for each two: letters whether char is signed or not.
std::vector<Record> high_byte_records()
{
    // Collects the fields first and pairs them into records afterwards, as the number of fields
    // comes out odd.
    std::vector<std::string> fields;
    // The 128 values from 128 to 255, taken 20 at a time, start fields at 128, 148, 168, 188, 208,
    // 228 and 248: seven fields, the last one shorter.
    for (int first = 0x80; first <= 0xff; first += 20) {
        std::string field;
        // The second condition ends the last field after its 8 bytes, 248 to 255. The counter is
        // an int because an unsigned char would wrap from 255 to 0 and the test against 0xff could
        // never fail.
        for (int byte = first; byte < first + 20 && byte <= 0xff; ++byte)
            field += static_cast<char>(byte);
        fields.push_back(field);
    }
    // Seven fields can't be paired, so a field of the single byte 0xff is added to make eight.
    // Without it, fields[i + 1] below would read past the end of the vector. Byte 0xff therefore
    // turns up twice in the input.
    if (fields.size() % 2 != 0)
        fields.push_back("\xff");
    std::vector<Record> records;
    // Steps by two, a first name and a surname at a time. The age is the index of the first name,
    // so the four records carry 0, 2, 4 and 6 and a swapped or repeated record would show.
    for (std::size_t i = 0; i < fields.size(); i += 2)
        records.push_back({fields[i], fields[i + 1], static_cast<int>(i)});
    return records;
}

// What is typed for the records, s after each but the last, n after that.
std::string typed(const std::vector<Record>& records)
{
    // For two records the result is "nome\ncognome\neta\ns\n" followed by the same with n in place
    // of s. An empty vector gives an empty string, without even an n.
    std::string input;
    // The test is written as i + 1 < size() and not i < size() - 1, which would wrap around to a
    // huge number if the size were zero.
    for (std::size_t i = 0; i < records.size(); ++i)
        input += records[i].nome + "\n" + records[i].cognome + "\n" + std::to_string(records[i].eta) +
                 (i + 1 < records.size() ? "\ns\n" : "\nn\n");
    return input;
}

// Built once and used three times in the table below: as the input, as the number of expected
// dialogues and as the expected list. It must stay defined ahead of cases, because objects in one
// file are initialised in the order they are written.
const std::vector<Record> high_bytes = high_byte_records();

// Given to a run as a file already in its folder, and given again as the expected files where the
// program must leave it alone. The text is unlike a list, so a replaced file can't be mistaken for
// the old one.
const Files vecchio = {{"elenco.txt", "vecchio elenco\n"}};
// With no record complete, a list of none may take the old one's place.
const Files no_records = {{"elenco.txt", record_list({})}};
// The single record most rows type in. Where input breaks off during the second record, it is also
// what must be left of the list.
const std::vector<Record> luca = {{"Luca", "Neri", 41}};

// The answer is read one character at a time, and what follows stays for the next read. With "si"
// the s asks for a record and i becomes its first name, so Bianchi is the surname. In "forse" the
// letters f, o and r are passed over, s says yes and e is the name. With "De Santis" the surname
// is De, Santis is no number and gives age 0, then S and a are passed over and n ends the run.
// Typed text never appears in .out, which holds only what the program prints.
const std::vector<Case> cases = {
    // The list, and how the reads share one input.
    {.name = "WorkedExample",
     .how = {.args = {"elenco.txt"}, .input = "Luca\nNeri\n41\ns\nAnna\nBianchi\n29\nn\n"},
     .out = record_prompts + question + record_prompts + question + conferma("elenco.txt"),
     .files = Files{{"elenco.txt", worked_example_file}}},
    {.name = "OneRecord",
     .how = {.args = {"elenco.txt"}, .input = "Luca\nNeri\n41\nn\n"},
     .out = record_prompts + question + conferma("elenco.txt"),
     .files = Files{{"elenco.txt", record_list(luca)}}},
    {.name = "ExistingFileReplaced",
     .how = {.args = {"elenco.txt"}, .input = "Luca\nNeri\n41\nn\n", .files = vecchio},
     .out = record_prompts + question + conferma("elenco.txt"),
     .files = Files{{"elenco.txt", record_list(luca)}}},
    {.name = "LongerExistingFileEmptiedFirst",
     .how = {.args = {"elenco.txt"},
             .input = "Luca\nNeri\n41\nn\n",
             .files = {{"elenco.txt", repeated("un vecchio elenco assai lungo\n", 100)}}},
     .out = record_prompts + question + conferma("elenco.txt"),
     .files = Files{{"elenco.txt", record_list(luca)}}},
    // Every white space byte ends a word, byte 255 is a letter like any other.
    {.name = "WordsEndedByEveryWhiteSpace",
     .how = {.args = {"elenco.txt"},
             .input = "\v\fLu\xff"
                      "ca\vNe\x7fri\f41\r\t\fn\n"},
     .out = record_prompts + question + conferma("elenco.txt"),
     .files = Files{{"elenco.txt", record_list({{"Lu\xff"
                                                 "ca",
                                                 "Ne\x7fri", 41}})}}},
    {.name = "TwentyCharacterFields",
     .how = {.args = {"elenco.txt"}, .input = "ABCDEFGHIJKLMNOPQRST\nabcdefghijklmnopqrst\n7\nn\n"},
     .out = record_prompts + question + conferma("elenco.txt"),
     .files = Files{{"elenco.txt", record_list({{"ABCDEFGHIJKLMNOPQRST", "abcdefghijklmnopqrst", 7}})}}},
    {.name = "MultibyteLettersCountAsBytes",
     .how = {.args = {"elenco.txt"}, .input = dieci_e + "\nNeri\n5\nn\n"},
     .out = record_prompts + question + conferma("elenco.txt"),
     .files = Files{{"elenco.txt", record_list({{dieci_e, "Neri", 5}})}}},
    {.name = "AnswerSiGivesTheNextName",
     .how = {.args = {"elenco.txt"}, .input = "Luca\nNeri\n41\nsi\nBianchi\n29\nn\n"},
     .out = record_prompts + question + record_prompts + question + conferma("elenco.txt"),
     .files = Files{{"elenco.txt", record_list({{"Luca", "Neri", 41}, {"i", "Bianchi", 29}})}}},
    {.name = "AnswerNoLeavesTheO",
     .how = {.args = {"elenco.txt"}, .input = "Luca\nNeri\n41\nno\n"},
     .out = record_prompts + question + conferma("elenco.txt"),
     .files = Files{{"elenco.txt", record_list(luca)}}},
    {.name = "OtherAnswersPassedOverInSilence",
     .how = {.args = {"elenco.txt"}, .input = "Luca\nNeri\n41\nS\nN\nok\n\n \t1?\nn\n"},
     .out = record_prompts + question + conferma("elenco.txt"),
     .files = Files{{"elenco.txt", record_list(luca)}}},
    {.name = "AnswerForseGivesTheNextName",
     .how = {.args = {"elenco.txt"}, .input = "Luca\nNeri\n41\nforse\nBianchi\n29\nn\n"},
     .out = record_prompts + question + record_prompts + question + conferma("elenco.txt"),
     .files = Files{{"elenco.txt", record_list({{"Luca", "Neri", 41}, {"e", "Bianchi", 29}})}}},
    {.name = "AgeFollowedByAnni",
     .how = {.args = {"elenco.txt"}, .input = "Luca\nNeri\n30 anni\n"},
     .out = record_prompts + question + conferma("elenco.txt"),
     .files = Files{{"elenco.txt", record_list({{"Luca", "Neri", 30}})}}},
    {.name = "FirstNameOfTwoWords",
     .how = {.args = {"elenco.txt"}, .input = "Maria Luisa\n52\nn\n"},
     .out = record_prompts + question + conferma("elenco.txt"),
     .files = Files{{"elenco.txt", record_list({{"Maria", "Luisa", 52}})}}},
    {.name = "SurnameOfTwoWords",
     .how = {.args = {"elenco.txt"}, .input = "Luca\nDe Santis\n"},
     .out = record_prompts + question + conferma("elenco.txt"),
     .files = Files{{"elenco.txt", record_list({{"Luca", "De", 0}})}},
     .choice = "anagrafica.age-not-a-number"_choice,
     .pins = {.out = false, .status = false},
     .open = {.in_files = {{"elenco.txt", "0"}}}},
    {.name = "AgeThatIsNotANumberIsZero",
     .how = {.args = {"elenco.txt"}, .input = "Luca\nNeri\nboh\nn\n"},
     .out = record_prompts + question + conferma("elenco.txt"),
     .files = Files{{"elenco.txt", record_list({{"Luca", "Neri", 0}})}},
     .choice = "anagrafica.age-not-a-number"_choice,
     .pins = {.out = false, .status = false},
     .open = {.in_files = {{"elenco.txt", "0"}}}},
    {.name = "ZeroNegativeAndSignedAges",
     .how = {.args = {"elenco.txt"}, .input = "Ugo\nPoli\n0\ns\nEva\nRe\n-5\ns\nIda\nPo\n+7\nn\n"},
     .out = record_prompts + question + record_prompts + question + record_prompts + question +
            conferma("elenco.txt"),
     .files = Files{{"elenco.txt", record_list({{"Ugo", "Poli", 0}, {"Eva", "Re", -5}, {"Ida", "Po", 7}})}}},
    {.name = "EveryHighByteIsALetter",
     .how = {.args = {"elenco.txt"}, .input = typed(high_bytes)},
     .out = repeated(record_prompts + question, static_cast<int>(high_bytes.size())) + conferma("elenco.txt"),
     .files = Files{{"elenco.txt", record_list(high_bytes)}}},
    {.name = "Byte255AsAgeIsNotANumber",
     .how = {.args = {"elenco.txt"}, .input = "Luca\nNeri\n\xff\nn\n"},
     .out = record_prompts + question + conferma("elenco.txt"),
     .files = Files{{"elenco.txt", record_list({{"Luca", "Neri", 0}})}},
     .choice = "anagrafica.age-not-a-number"_choice,
     .pins = {.out = false, .status = false},
     .open = {.in_files = {{"elenco.txt", "0"}}}},
    {.name = "Byte255RightAfterTheAgeDigits",
     .how = {.args = {"elenco.txt"}, .input = "Luca\nNeri\n41\xff\nn\n"},
     .out = record_prompts + question + conferma("elenco.txt"),
     .files = Files{{"elenco.txt", record_list(luca)}}},
    {.name = "PathShownAsTyped",
     .how = {.args = {"./sub//elenco.txt"},
             .input = "Luca\nNeri\n41\nn\n",
             .files = {{"sub/altro.txt", "x"}}},
     .out = record_prompts + question + conferma("./sub//elenco.txt"),
     .files = Files{{"sub/altro.txt", "x"}, {"sub/elenco.txt", record_list(luca)}}},
    // Words longer than their field: the first 20 characters are kept.
    {.name = "LongFirstNameDropsTheExcess",
     .how = {.args = {"elenco.txt"}, .input = "ABCDEFGHIJKLMNOPQRSTUVWXYZ Neri\n41\nn\n"},
     .out = name_prompt + troppo_lungo + surname_prompt + age_prompt + question + conferma("elenco.txt"),
     .files = Files{{"elenco.txt", record_list({{"ABCDEFGHIJKLMNOPQRST", "Neri", 41}})}},
     .choice = "anagrafica.long-words"_choice,
     .pins = {.status = false}},
    {.name = "LongSurnameDropsTheExcess",
     .how = {.args = {"elenco.txt"}, .input = "Luca\nabcdefghijklmnopqrstuvwxyz0123456789\n41\nn\n"},
     .out = name_prompt + surname_prompt + troppo_lungo + age_prompt + question + conferma("elenco.txt"),
     .files = Files{{"elenco.txt", record_list({{"Luca", "abcdefghijklmnopqrst", 41}})}},
     .choice = "anagrafica.long-words"_choice,
     .pins = {.status = false}},
    {.name = "LongMultibyteNameCutAtTwentyBytes",
     .how = {.args = {"elenco.txt"}, .input = undici_e + "\nNeri\n5\nn\n"},
     .out = name_prompt + troppo_lungo + surname_prompt + age_prompt + question + conferma("elenco.txt"),
     .files = Files{{"elenco.txt", record_list({{dieci_e, "Neri", 5}})}},
     .choice = "anagrafica.long-words"_choice,
     .pins = {.status = false}},
    // Wrong argument counts: nothing asked, nothing read, no file touched;
    // the input stays open, so a program that read it would wait until killed.
    {.name = "NoArgument",
     .how = {.args = {}, .input = input::KeptOpen{"Luca\nNeri\n41\nn\n"}, .files = vecchio},
     .out = usage,
     .status = 1,
     .files = vecchio},
    {.name = "TwoArguments",
     .how = {.args = {"elenco.txt", "altro.txt"},
             .input = input::KeptOpen{"Luca\nNeri\n41\nn\n"},
             .files = vecchio},
     .out = usage,
     .status = 1,
     .files = vecchio},
    {.name = "ThreeArguments",
     .how = {.args = {"elenco.txt", "a", "b"}, .input = input::KeptOpen{""}, .files = vecchio},
     .out = usage,
     .status = 1,
     .files = vecchio},
    // End of input before a complete record: the old file stays as it was.
    {.name = "EndBeforeAnyName",
     .how = {.args = {"elenco.txt"}, .input = "", .files = vecchio},
     .out = name_prompt + no_record,
     .status = 1,
     .files = vecchio,
     .choice = "anagrafica.nothing-to-save"_choice,
     .open = {.files_also_allowed = {no_records}}},
    {.name = "EndAfterTheName",
     .how = {.args = {"elenco.txt"}, .input = "Luca\n", .files = vecchio},
     .out = name_prompt + surname_prompt + no_record,
     .status = 1,
     .files = vecchio,
     .choice = "anagrafica.nothing-to-save"_choice,
     .open = {.files_also_allowed = {no_records}}},
    {.name = "EndInsideTheSurname",
     .how = {.args = {"elenco.txt"}, .input = "Luca\nNe", .files = vecchio},
     .out = record_prompts + no_record,
     .status = 1,
     .files = vecchio,
     .choice = "anagrafica.nothing-to-save"_choice,
     .open = {.files_also_allowed = {no_records}}},
    {.name = "EndAfterTheSurname",
     .how = {.args = {"elenco.txt"}, .input = "Luca\nNeri\n", .files = vecchio},
     .out = record_prompts + no_record,
     .status = 1,
     .files = vecchio,
     .choice = "anagrafica.nothing-to-save"_choice,
     .open = {.files_also_allowed = {no_records}}},
    {.name = "EndAfterTheAgeSign",
     .how = {.args = {"elenco.txt"}, .input = "Luca\nNeri\n-", .files = vecchio},
     .out = record_prompts + no_record,
     .status = 1,
     .files = vecchio,
     .choice = "anagrafica.nothing-to-save"_choice,
     .open = {.files_also_allowed = {no_records}}},
    {.name = "EndAfterALongSurname",
     .how = {.args = {"elenco.txt"}, .input = "Luca\nabcdefghijklmnopqrstuvwxyz", .files = vecchio},
     .out = name_prompt + surname_prompt + troppo_lungo + age_prompt + no_record,
     .status = 1,
     .files = vecchio,
     .choice = "anagrafica.nothing-to-save"_choice,
     .open = {.files_also_allowed = {no_records}}},
    // End of input after complete records: those are written.
    {.name = "EndInTheQuestion",
     .how = {.args = {"elenco.txt"}, .input = "Luca\nNeri\n41\n", .files = vecchio},
     .out = record_prompts + question + fine_input("elenco.txt"),
     .status = 1,
     .files = Files{{"elenco.txt", record_list(luca)}},
     .choice = "anagrafica.input-ends"_choice,
     .open = {.files_also_allowed = {vecchio}}},
    {.name = "EndInTheQuestionAfterOtherAnswers",
     .how = {.args = {"elenco.txt"}, .input = "Luca\nNeri\n41\nok S N\n"},
     .out = record_prompts + question + fine_input("elenco.txt"),
     .status = 1,
     .files = Files{{"elenco.txt", record_list(luca)}},
     .choice = "anagrafica.input-ends"_choice,
     .open = {.files_also_allowed = {Files{}}}},
    {.name = "EndRightAfterTheAgeDigits",
     .how = {.args = {"elenco.txt"}, .input = "Luca\nNeri\n41"},
     .out = record_prompts + question + fine_input("elenco.txt"),
     .status = 1,
     .files = Files{{"elenco.txt", record_list(luca)}},
     .choice = "anagrafica.input-ends"_choice,
     .open = {.files_also_allowed = {Files{}}}},
    {.name = "EndAfterAnAgeThatIsNotANumber",
     .how = {.args = {"elenco.txt"}, .input = "Luca\nNeri\nboh"},
     .out = record_prompts + question + fine_input("elenco.txt"),
     .status = 1,
     .files = Files{{"elenco.txt", record_list({{"Luca", "Neri", 0}})}},
     .choice = "anagrafica.input-ends"_choice},
    {.name = "EndBeforeTheSecondName",
     .how = {.args = {"elenco.txt"}, .input = "Luca\nNeri\n41\ns\n"},
     .out = record_prompts + question + name_prompt + fine_input("elenco.txt"),
     .status = 1,
     .files = Files{{"elenco.txt", record_list(luca)}},
     .choice = "anagrafica.input-ends"_choice,
     .open = {.files_also_allowed = {Files{}}}},
    {.name = "EndBeforeTheSecondAge",
     .how = {.args = {"elenco.txt"}, .input = "Luca\nNeri\n41\ns\nAnna\nBianchi\n"},
     .out = record_prompts + question + record_prompts + fine_input("elenco.txt"),
     .status = 1,
     .files = Files{{"elenco.txt", record_list(luca)}},
     .choice = "anagrafica.input-ends"_choice,
     .open = {.files_also_allowed = {Files{}}}},
    // A list file that can't be had or written.
    {.name = "MissingDirectory",
     .how = {.args = {"manca/elenco.txt"}, .input = "Luca\nNeri\n41\nn\n"},
     .out = record_prompts + question +
            "Errore: impossibile creare il file manca/elenco.txt, ecco l'elenco:\n" + record_list(luca),
     .status = 1,
     .files = Files{},
     .choice = "anagrafica.cannot-create"_choice,
     .pins = {.files = false}},
    {.name = "MissingDirectoryAtTheEndOfInput",
     .how = {.args = {"manca/elenco.txt"}, .input = "Luca\nNeri\n41\n"},
     .out = record_prompts + question +
            "Errore: impossibile creare il file manca/elenco.txt, ecco l'elenco:\n" + record_list(luca),
     .status = 1,
     .files = Files{},
     .choice = "anagrafica.cannot-create"_choice,
     .pins = {.files = false}},
    {.name = "DirectoryInsteadOfAFile",
     .how = {.args = {"sub"}, .input = "Luca\nNeri\n41\nn\n", .files = {{"sub/altro.txt", "x"}}},
     .out = record_prompts + question + "Errore: impossibile creare il file sub, ecco l'elenco:\n" +
            record_list(luca),
     .status = 1,
     .files = Files{{"sub/altro.txt", "x"}},
     .choice = "anagrafica.cannot-create"_choice,
     .pins = {.files = false}},
    // Root may write any folder, so this run is a user's of no privilege.
    {.name = "ReadOnlyFolder",
     .how = {.args = {"chiusa/elenco.txt"}, .input = "Luca\nNeri\n41\nn\n"},
     .out = record_prompts + question + list_not_created("chiusa/elenco.txt") + record_list(luca),
     .status = 1,
     .files = Files{},
     .read_only_folder = true,
     .choice = "anagrafica.cannot-create"_choice,
     .pins = {.files = false}},
    {.name = "FullDisk",
     .how = {.args = {"/dev/full"}, .input = "Luca\nNeri\n41\nn\n"},
     .out = record_prompts + question + list_not_written("/dev/full") + record_list(luca),
     .status = 1,
     .files = Files{},
     .choice = "anagrafica.write-fails"_choice,
     .pins = {.files = false},
     .open = {.out = list_not_written("/dev/full") + record_list(luca)}},
    {.name = "FullDiskAtTheEndOfInput",
     .how = {.args = {"/dev/full"}, .input = "Luca\nNeri\n41\n"},
     .out = record_prompts + question + list_not_written("/dev/full") + record_list(luca),
     .status = 1,
     .files = Files{},
     .choice = "anagrafica.write-fails"_choice,
     .pins = {.files = false},
     .open = {.out = list_not_written("/dev/full") + record_list(luca)}},
};

// However a word longer than its field is dealt with, no field of the list
// holds more than its 20 characters.
void expect_fields_that_fit(const std::map<std::string, std::string>& files, const Seen& seen)
{
    // A run may leave no list at all; there is then no field to measure and the function returns
    // without a check.
    const auto list = files.find("elenco.txt");
    if (list == files.end())
        return;
    // Holds the first line that breaks the limit. It serves both as the signal to stop the loop
    // and as the text shown in the failure, and stays empty when every field fits.
    std::string too_long;
    for (std::size_t at = 0; at < list->second.size() && too_long.empty();) {
        // A last line with no newline makes find return npos; the minimum with the size turns that
        // into the end of the text, so such a line is measured like the others.
        const std::size_t end = std::min(list->second.find('\n', at), list->second.size());
        const std::string line = list->second.substr(at, end - at);
        // The label is tested at the start of the line, so "cognome = " is not taken for "nome =
        // ". The subtraction can't wrap, since starts_with has already shown that the line is at
        // least as long as the label. A line "nome = " takes 7 bytes before the field: 27 bytes in
        // all pass, 28 are too many.
        for (const std::string label : {"nome = ", "cognome = "})
            if (line.starts_with(label) && line.size() - label.size() > 20)
                too_long = line;
        // Skips the newline. After an unfinished last line this gives the size plus one, which
        // still ends the loop, as the condition asks for less than the size.
        at = end + 1;
    }
    // Reached whenever a list exists, so a list that fits is recorded as a passed check too. The
    // offending line is escaped first, because names here may hold bytes that are not printable.
    expect_that(label::file("elenco.txt"), too_long.empty(), value::of(value::Kind::none_longer_than, 20),
                too_long.empty() ? value::of(value::Kind::none)
                                 : value::with_text(value::Kind::shown, escaped(too_long)),
                seen);
}

// Every row runs anagrafica.x, and none may take long.
class Anagrafica : public Table {
protected:
    Anagrafica() : Table("anagrafica.x") {}
};

// One body serves the main table and the suites below for input that ends, reads that fail and
// output that fails. A new kind of row needs no new test as long as its expectations fit in a
// Case.
TEST_P(Anagrafica, WritesTheConsoleAndTheListFile)
{
    // A copy, because the time limit is changed on the next line and the parameter is shared and
    // constant. The this-> is needed: the new variable hides the member function of the same name
    // from its own initialiser.
    Case row = this->row();
    // Set here once for every row. It is also what catches a program that reads when it should
    // not: with the input kept open, the usage rows would otherwise wait without end.
    row.how.timeout = 10s;
    const Outcome result = run(row);
    expect_as_the_row_says(row, result);
    // In the main table this picks out the rows for a long first name, a long surname and a long
    // name of two-byte letters. The bound is checked on its own, next to the comparison with the
    // row, so that it holds however the excess is handled. EndAfterALongSurname has another choice
    // and leaves no new list to measure.
    if (row.choice == "anagrafica.long-words")
        expect_fields_that_fit(result.files, result);
}

// googletest wants the names given by row_name to be unique within a suite and made of letters,
// digits and underscores, which is why the rows are named in one run of words.
INSTANTIATE_TEST_SUITE_P(Cases, Anagrafica, ::testing::ValuesIn(cases), row_name);

// Standard input closed, or ending in the middle of a word, a number or an
// answer.
INSTANTIATE_TEST_SUITE_P(
    EndingStandardInput, Anagrafica,
    ::testing::Values(Case{.name = "anagrafica_closed",
                           .how = {.args = {"elenco.txt"}, .input = input::Closed{}},
                           .out = name_prompt + no_record,
                           .status = 1,
                           .files = Files{},
                           .choice = "anagrafica.nothing-to-save"_choice,
                           .open = {.files_also_allowed = {no_records}}},
                      Case{.name = "anagrafica_in_the_name",
                           .how = {.args = {"elenco.txt"}, .input = "Lu"},
                           .out = name_prompt + surname_prompt + no_record,
                           .status = 1,
                           .files = Files{},
                           .choice = "anagrafica.nothing-to-save"_choice,
                           .open = {.files_also_allowed = {no_records}}},
                      Case{.name = "anagrafica_in_the_age",
                           .how = {.args = {"elenco.txt"}, .input = "Luca Neri -"},
                           .out = record_prompts + no_record,
                           .status = 1,
                           .files = Files{},
                           .choice = "anagrafica.nothing-to-save"_choice,
                           .open = {.files_also_allowed = {no_records}}},
                      Case{.name = "anagrafica_in_the_answer",
                           .how = {.args = {"elenco.txt"}, .input = "Luca Neri 41 xyz"},
                           .out = record_prompts + question + fine_input("elenco.txt"),
                           .status = 1,
                           .files = Files{{"elenco.txt", record_list(luca)}},
                           .choice = "anagrafica.input-ends"_choice,
                           .open = {.files_also_allowed = {Files{}}}},
                      Case{.name = "anagrafica_in_the_second_record",
                           .how = {.args = {"elenco.txt"}, .input = "Luca Neri 41 s Anna Bian"},
                           .out = record_prompts + question + record_prompts + fine_input("elenco.txt"),
                           .status = 1,
                           .files = Files{{"elenco.txt", record_list(luca)}},
                           .choice = "anagrafica.input-ends"_choice,
                           .open = {.files_also_allowed = {Files{}}}}),
    row_name);

// Reads that fail, which is not the end of input: a folder as standard
// input, one open for writing only, and a connection reset once the input
// is read. The old list stays unless complete records were taken down.
const Files vecchio_breve = {{"elenco.txt", "vecchio\n"}};

// Reading a folder fails, and so does reading a descriptor open only for writing, so in the first
// two rows no name arrives and just one prompt is shown. In the third, "Luca Neri 41 s Anna"
// completes one record and starts another: Anna is taken as a name, the surname prompt appears,
// and the read then fails. Only Luca's record is expected in the list. The file w.txt is in the
// expected folder because it is the input itself, still empty.
INSTANTIATE_TEST_SUITE_P(
    FailingRead, Anagrafica,
    ::testing::Values(
        Case{.name = "anagrafica_input_folder",
             .how = {.args = {"elenco.txt"}, .input = input::File{"/"}, .files = vecchio_breve},
             .out = name_prompt + "Errore nella lettura dell'input: nessun record completo da memorizzare.\n",
             .status = 1,
             .files = vecchio_breve,
             .choice = "anagrafica.read-error"_choice,
             .open = {.files_also_allowed = {no_records}}},
        Case{.name = "anagrafica_input_write_only",
             .how = {.args = {"elenco.txt"}, .input = input::WriteOnly{"w.txt"}, .files = vecchio_breve},
             .out = name_prompt + "Errore nella lettura dell'input: nessun record completo da memorizzare.\n",
             .status = 1,
             .files = Files{{"elenco.txt", "vecchio\n"}, {"w.txt", ""}},
             .choice = "anagrafica.read-error"_choice,
             .open = {.files_also_allowed = {{{"elenco.txt", record_list({})}, {"w.txt", ""}}}}},
        Case{.name = "anagrafica_input_reset",
             .how = {.args = {"elenco.txt"},
                     .input = input::Resetting{"Luca Neri 41 s Anna"},
                     .files = vecchio_breve},
             .out = record_prompts + question + name_prompt + surname_prompt +
                    "Errore nella lettura dell'input: i record completi sono stati memorizzati nel file "
                    "elenco.txt \n",
             .status = 1,
             .files = Files{{"elenco.txt", record_list(luca)}},
             .choice = "anagrafica.read-error"_choice,
             .open = {.files_also_allowed = {vecchio_breve}}}),
    row_name);

// Standard output that fails: the list file is written all the same.
INSTANTIATE_TEST_SUITE_P(
    FailingStandardOutput, Anagrafica,
    ::testing::ValuesIn(with_failing_output({{.name = "anagrafica",
                                              .how = {.args = {"elenco.txt"}, .input = "Luca\nNeri\n41\nn\n"},
                                              .files = Files{{"elenco.txt", record_list(luca)}}}})),
    row_name);

// Dialogues: each answer is typed only once its prompt is there.
struct Conversation {
    // Put after the name of the channel to make the name of a test, so it may hold only letters,
    // digits and underscores.
    const char* name;
    // Each step is the text to wait for and then what to type. A wait may cover several prompts
    // when an earlier answer has already supplied the later one.
    std::vector<Step> steps;
    bool end_input;  // false: the program must end by itself
    // The program's own output from start to end, without the typed answers. The same text is
    // expected on a terminal and through pipes.
    std::string transcript;
    // What elenco.txt must hold afterwards, passed through record_list; the words are given as
    // stored, so a cut name appears here already cut.
    std::vector<Record> records;
    std::string choice{};  // the README choice the dialogue pins; empty: required
};

// The entries are filled in by position, so the order of the members of Conversation matters. In
// AgeFollowedByAnni the question has no step: the answer is already in the input, and a step there
// would type to a program that is finishing. In AnswerSi the last step sends N, ok and an empty
// line before the n, and the transcript shows the question only once for all of them.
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
     {{"ABCDEFGHIJKLMNOPQRST", "Neri", 41}},
     "anagrafica.long-words"_choice},
    {"EndOfInputInTheQuestion",
     {{name_prompt, "Luca\n"}, {surname_prompt, "Neri\n"}, {age_prompt, "41\n"}, {question, "ok\n"}},
     true,
     record_prompts + question + fine_input("elenco.txt"),
     {{"Luca", "Neri", 41}},
     "anagrafica.input-ends"_choice},
};

// Joins a conversation with the kind of connection it is held over, so that each pair is a test of
// its own with its own result.
struct DialogueCase {
    // The full name of the test, such as "TerminalWorkedExample". The channel has to be part of
    // it, or the two runs of one conversation would have equal names.
    std::string name;
    // A copy and not a reference, so the case does not depend on the table it was made from.
    Conversation conversation;
    Channel channel;
};

// Holds no state; it only ties the tests below to their parameter type. It does not derive from
// Table because a dialogue goes through converse and expect_dialogue, not through a Case.
class AnagraficaDialogue : public ::testing::TestWithParam<DialogueCase> {};

// A table row gives the whole input at once and can't tell when a prompt came out. Here a prompt
// left in a buffer while the program waits for an answer is never seen, the answer is not typed
// and the dialogue can't go on.
TEST_P(AnagraficaDialogue, ShowsEveryPromptBeforeWaiting)
{
    const Conversation& c = GetParam().conversation;
    const DialogueOutcome result = converse("anagrafica.x", {.args = {"elenco.txt"},
                                                             .steps = c.steps,
                                                             .channel = GetParam().channel,
                                                             .end_input = c.end_input,
                                                             .timeout = 10s});
    // At the end of the input, no list at all is as good as one of the
    // complete records.
    const bool ends = c.choice == "anagrafica.input-ends";
    // The expected status follows from end_input: 1 when the input is closed on the program, 0
    // when it finishes after an n. The list of other allowed folders holds one empty folder for
    // the input-ends choice and nothing for the rest, so elsewhere a missing list is not accepted.
    expect_dialogue(
        {.transcript = c.transcript,
         .status = c.end_input ? 1 : 0,
         .files = Files{{"elenco.txt", record_list(c.records)}},
         .choice = c.choice,
         .open = {.files_also_allowed = ends ? std::vector<Files>{Files{}} : std::vector<Files>{}}},
        result);
    // Among the conversations only LongFirstName has this choice. The check is the same as for the
    // table rows, made on the list that the dialogue left behind.
    if (c.choice == "anagrafica.long-words")
        expect_fields_that_fit(result.files, result);
}

// Five conversations over two channels give ten cases. A conversation added to the table is picked
// up for both channels without a change here.
std::vector<DialogueCase> dialogue_cases()
{
    std::vector<DialogueCase> all;
    // In the name, the choice between the two literals is a plain pointer, and two pointers can't
    // be added; making c.name a std::string is what lets + join them.
    for (const Channel channel : {Channel::terminal, Channel::pipes})
        for (const Conversation& c : conversations)
            all.push_back(
                {(channel == Channel::terminal ? "Terminal" : "Pipes") + std::string(c.name), c, channel});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Channels, AnagraficaDialogue, ::testing::ValuesIn(dialogue_cases()), row_name);

// Builds the input, the expected console and the expected list side by side in one loop, so the
// three stay in step. Both outputs are compared in full, which would show a record lost, doubled
// or out of order.
TEST(AnagraficaList, HundredThousandRecords)
{
    constexpr int count = 100000;
    std::string input;
    std::string console;
    std::vector<Record> records;
    for (int i = 0; i < count; ++i) {
        // Each record is different: the first is N0 C100000 -50 and the last N99999 C1 99949. The
        // numbers in the names grow while those in the surnames shrink, and the ages pass from
        // negative through zero at i = 50. The longest word is C100000, 7 characters, well inside
        // the field of 20, so no warning belongs in the console.
        const Record r{std::string("N").append(std::to_string(i)),
                       std::string("C").append(std::to_string(count - i)), i - 50};
        input.append(r.nome).append(" ").append(r.cognome).append(" ").append(std::to_string(r.eta));
        // The last record must be answered with n; an s there would ask for one more name and the
        // run would end as input that broke off, with status 1.
        input.append(i + 1 < count ? " s\n" : " n\n");
        console.append(record_prompts).append(question);
        records.push_back(r);
    }
    // Added after the loop, since the confirmation comes once, however many records there are.
    console += conferma("elenco.txt");
    // Has its own limit of 120 seconds, as the 10 seconds of the table rows are set in their test
    // body and do not apply here.
    const Outcome result = run("anagrafica.x", {.args = {"elenco.txt"}, .input = input, .timeout = 120s});
    expect_run({.out = console, .files = Files{{"elenco.txt", record_list(records)}}}, result);
}

// Releasing the list one record at a time needs no stack: a million
// records under the usual 8 MiB, with the console sent to a file.
TEST(AnagraficaList, MillionRecordsUnderAnEightMebibyteStack)
{
    constexpr int count = 1'000'000;
    // Each record takes 8 bytes, "a b 1 s " or, for the last, "a b 1 n\n", so the input is exactly
    // 8,000,000 bytes. Only the last answer is n; the repeated part must therefore stop at count -
    // 1.
    const std::string input = repeated("a b 1 s ", count - 1) + "a b 1 n\n";
    const std::string list = record_list(std::vector<Record>(count, {"a", "b", 1}));
    // A folder apart from the one the program runs in: console.txt would otherwise turn up beside
    // elenco.txt and the expected files would not match. The object lives to the end of the test,
    // past the last read of the console.
    ScratchFolder console_folder;
    const std::filesystem::path console = console_folder.path / "console.txt";
    // The limit is 8 * 1,048,576 = 8,388,608 bytes. Shared among a million nested calls that is
    // under 9 bytes for each, less than a call needs for a return address and a saved pointer, so
    // one call per record would run out of stack. The shift is done in rlim_t, the type the limit
    // has.
    const Outcome result = run("anagrafica.x", {.args = {"elenco.txt"},
                                                .input = input,
                                                .output_path = console.string(),
                                                .stack_limit = rlim_t{8} << 20,
                                                .timeout = 300s});
    // Records given back one by one, not by a recursion as deep as the
    // list: how the run ends is the choice, what it writes is required.
    const std::string choice = "anagrafica.records-released"_choice;
    // No console text is given here, because it went to console.txt; the lines that follow check
    // it.
    expect_run({.files = Files{{"elenco.txt", list}},
                .choice = choice,
                .pins = {.status = false, .files = false},
                .ending = Ending::signal_open},
               result);

    // A million prompts: the size, and the last record's dialogue.
    const std::string last = record_prompts + question + conferma("elenco.txt");
    // The size is compared before anything is read, so the whole large file need not be loaded or
    // printed when something is wrong.
    const std::uintmax_t size = std::filesystem::file_size(console);
    // The first count - 1 records each show the three prompts and the question. The last shows the
    // same and then the confirmation, which is why it is added separately.
    const std::uintmax_t expected_size =
        (record_prompts.size() + question.size()) * (count - 1) + last.size();
    // Stops at a wrong size: the tail would then start at the wrong place, and in a file shorter
    // than the tail the seek would fail.
    if (!expect_that(label::standard_output, size == expected_size,
                     value::of(value::Kind::byte_count, expected_size),
                     value::of(value::Kind::byte_count, size), result))
        return;
    // Opened as binary so that offsets count bytes, as file_size does.
    std::ifstream file(console, std::ios::binary);
    // The size is unsigned, so it is made a signed offset before the minus sign; negated as it is,
    // it would be a huge positive number.
    file.seekg(-static_cast<std::streamoff>(last.size()), std::ios::end);
    // Given its full length beforehand, as read writes into existing characters. If fewer bytes
    // came back, the rest would stay zero bytes and the comparison would fail.
    std::string tail(last.size(), '\0');
    file.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    // Only the end is compared byte by byte. What comes before it is covered by the size alone;
    // the full text of a long console is compared in HundredThousandRecords.
    expect_bytes(label::standard_output, last, tail, result);
}

// A list file that may be read and not written: the old list stays, and
// the records are shown instead. Root may write any file, so the run is a
// user's of no privilege.
TEST(AnagraficaPermissions, ListFileThatMayNotBeWritten)
{
    SKIP_UNLESS_UNPRIVILEGED_RUNS();
    // harness::Run is written in full because, inside a test body, plain Run would find the member
    // function of testing::Test. The extra parentheses keep the braces as one macro argument even
    // if a second, comma-separated member is added.
    SKIP_UNLESS_AVAILABLE("anagrafica.x", (harness::Run{.unprivileged = true}));
    const ScratchFolder folder;
    // The file has to be in place before the run, with a mode that lets the other user read it but
    // not write it. Its text is then the proof that nothing was written.
    prepared_file(folder.path, "elenco.txt", "vecchio\n", readable_by_all);
    // The folder is passed in because it was prepared above. The input is complete, down to the n,
    // so the refused file is the only thing that keeps this run from ending well.
    const Outcome result = run("anagrafica.x", {.args = {"elenco.txt"},
                                                .input = "Luca\nNeri\n41\nn\n",
                                                .folder = folder.path,
                                                .unprivileged = true});
    // The console must carry the error with the file's name and then the same text the file would
    // have held, so what was typed is not lost. The old file is expected byte for byte, and the
    // status is 1.
    expect_run({.out = record_prompts + question + list_not_created("elenco.txt") + record_list(luca),
                .status = 1,
                .files = Files{{"elenco.txt", "vecchio\n"}},
                .choice = "anagrafica.cannot-create"_choice,
                .pins = {.files = false}},
               result);
}

}  // namespace
