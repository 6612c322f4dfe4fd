// The points where what the programs do was this project's to choose, each
// with its kind: the one list of them, which README.md's Choices explains.
// A check that pins one names its key as "key"_choice, and a key that is
// not here does not compile.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace harness {

enum class ChoiceKind {
    open,    // left to whoever writes the program: any of them may differ here
    mended,  // the suite departs on purpose from the plain reading, to mend a fault
    extra,   // the suite adds a behaviour where the plain reading is silent
};

struct ChoiceEntry {
    std::string_view key;
    ChoiceKind kind;
};

inline constexpr std::array choice_entries = {
    ChoiceEntry{"exit-status", ChoiceKind::open},
    ChoiceEntry{"prompts-through-pipes", ChoiceKind::extra},
    ChoiceEntry{"short-writes", ChoiceKind::extra},
    ChoiceEntry{"standard-output-fails", ChoiceKind::extra},
    ChoiceEntry{"numbers-beyond-int", ChoiceKind::open},
    ChoiceEntry{"shared-answers", ChoiceKind::extra},
    ChoiceEntry{"memcheck", ChoiceKind::extra},
    ChoiceEntry{"peak-memory", ChoiceKind::extra},
    ChoiceEntry{"time-limits", ChoiceKind::extra},
    ChoiceEntry{"girandix.range-kept", ChoiceKind::open},
    ChoiceEntry{"girandix.exit-status", ChoiceKind::open},
    ChoiceEntry{"girandix.lost-console", ChoiceKind::extra},
    ChoiceEntry{"girandix.read-error", ChoiceKind::mended},
    ChoiceEntry{"stringa.no-separator", ChoiceKind::open},
    ChoiceEntry{"stringa.no-line-end", ChoiceKind::open},
    ChoiceEntry{"stringa.fields-too-long", ChoiceKind::open},
    ChoiceEntry{"stringa.cannot-open", ChoiceKind::open},
    ChoiceEntry{"stringa.read-error", ChoiceKind::open},
    ChoiceEntry{"anagrafica.long-words", ChoiceKind::open},
    ChoiceEntry{"anagrafica.age-not-a-number", ChoiceKind::open},
    ChoiceEntry{"anagrafica.input-ends", ChoiceKind::open},
    ChoiceEntry{"anagrafica.nothing-to-save", ChoiceKind::open},
    ChoiceEntry{"anagrafica.read-error", ChoiceKind::open},
    ChoiceEntry{"anagrafica.cannot-create", ChoiceKind::open},
    ChoiceEntry{"anagrafica.write-fails", ChoiceKind::mended},
    ChoiceEntry{"anagrafica.out-of-memory", ChoiceKind::open},
    ChoiceEntry{"anagrafica.records-released", ChoiceKind::extra},
    ChoiceEntry{"number-lists.no-number", ChoiceKind::open},
    ChoiceEntry{"number-lists.read-error", ChoiceKind::mended},
    ChoiceEntry{"number-lists.cannot-create", ChoiceKind::open},
    ChoiceEntry{"number-lists.write-fails", ChoiceKind::mended},
    ChoiceEntry{"valmedio.short-source", ChoiceKind::open},
    ChoiceEntry{"valmedio.out-of-memory", ChoiceKind::open},
    ChoiceEntry{"valmedio.cannot-open", ChoiceKind::mended},
    ChoiceEntry{"valmedio.source-read-error", ChoiceKind::mended},
    ChoiceEntry{"sillabix.out-of-memory", ChoiceKind::open},
};

// Whether a key is one of the list, by position: the undefined-behaviour
// sanitizer's checks of pointers are not constant, so a check at compile
// time must not compare any.
constexpr bool is_choice_key(std::string_view key)
{
    for (std::size_t i = 0; i < choice_entries.size(); ++i)
        if (choice_entries[i].key == key)
            return true;
    return false;
}

// The entry of a key, or nullptr.
constexpr const ChoiceEntry* choice_entry(std::string_view key)
{
    for (const ChoiceEntry& entry : choice_entries)
        if (entry.key == key)
            return &entry;
    return nullptr;
}

// A key of the list, known to be one at compile time.
struct ChoiceKey {
    std::string_view key;
    operator std::string() const  // NOLINT(google-explicit-constructor): a key is the text of a class
    {
        return std::string(key);
    }
};

// Only a key of the list compiles: any other makes the call not a constant.
consteval ChoiceKey operator""_choice(const char* key, std::size_t length)
{
    const std::string_view text(key, length);
    if (!is_choice_key(text))
        throw "not a key of harness::choice_entries";
    return {text};
}

}  // namespace harness
