/*
 * Writes events to a stream as length-prefixed fields and reads them back. Each record type has
 * one fields() list, run by Writer on one side and by Reader on the other; both pick the form of a
 * field from its type and call themselves again for what is nested in it. The stream holds no
 * names or types, so the two ends must share the same lists in the same order. read_event()
 * returns nothing when the stream ends between events and throws when it ends or goes wrong inside
 * one.
 */
#include "records.hpp"

#include <charconv>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <type_traits>

namespace grader {

namespace {

using namespace harness::grading;

// R, or a const R: the field lists below serve the writer and the reader.
template <typename T, typename R>
concept record_of = std::same_as<std::remove_const_t<T>, R>;

// The fields of each record that crosses, in the one order both ends keep.
template <typename F, record_of<Label> T>
void fields(F& field, T& label)
{
    // The order of these calls is the format. A member that is not listed does not cross, and the
    // reader's record keeps its default for it.
    field(label.compared);
    field(label.subject);
}

template <typename F, record_of<Value> T>
void fields(F& field, T& value)
{
    field(value.kind);
    field(value.text);
    field(value.number);
    field(value.other);
}

template <typename F, record_of<CutFile> T>
void fields(F& field, T& cut)
{
    field(cut.size);
    field(cut.compared);
}

template <typename F, record_of<Conditions> T>
void fields(F& field, T& run)
{
    field(run.output_closed);
    field(run.output_path);
    field(run.address_space_limit);
    field(run.file_size_limit);
    field(run.stack_limit);
    field(run.umask);
    field(run.unprivileged);
    field(run.under_memcheck);
    field(run.read_only_folder);
    field(run.input_open_after);
    field(run.folder_grew_past);
    field(run.cut_files);
}

template <typename F, record_of<Given> T>
void fields(F& field, T& given)
{
    field(given.program);
    field(given.args);
    field(given.input_kind);
    field(given.input);
    field(given.input_path);
    field(given.files);
    field(given.sizes);
    field(given.modes);
    field(given.preload);
    field(given.environment);
    field(given.conditions);
    field(given.folder);
    // Each earlier run is a whole Given, so this recurses until a run has no earlier ones.
    field(given.earlier);
}

template <typename F, record_of<Check> T>
void fields(F& field, T& check)
{
    field(check.test);
    field(check.choice);
    field(check.label);
    field(check.expected);
    field(check.actual);
    field(check.passed);
    field(check.not_run);
    field(check.unmet);
    field(check.note);
    field(check.open_choice);
    field(check.given);
    field(check.stopped);
    field(check.signal);
    field(check.stalled_step);
}

template <typename F, record_of<CaseEnd> T>
void fields(F& field, T& end)
{
    field(end.test);
    field(end.ending);
    field(end.skip_reason);
    field(end.unrecorded_failure);
}

// These traits steer the if constexpr chains below. They match the standard containers with their
// default parameters; a map with its own comparator, for instance, would fall through to fields()
// and not compile.
template <typename T>
struct is_optional : std::false_type {
};
template <typename T>
struct is_optional<std::optional<T>> : std::true_type {
};
template <typename T>
struct is_vector : std::false_type {
};
template <typename T>
struct is_vector<std::vector<T>> : std::true_type {
};
template <typename T>
struct is_map : std::false_type {
};
template <typename K, typename V>
struct is_map<std::map<K, V>> : std::true_type {
};

// Each field as its length, a colon and its bytes; numbers in decimal, a
// list or an optional value after its count.
struct Writer {
    std::FILE* to;

    // The text hello goes as 5:hello and an empty one as 0:. As the length says where a text ends,
    // colons, line ends and null bytes in it need no escaping.
    void operator()(const std::string& text) const
    {
        std::fprintf(to, "%zu:", text.size());
        std::fwrite(text.data(), 1, text.size(), to);
    }

    template <typename T>
    void operator()(const T& field) const
    {
        // bool is tested before the integers because it is one of them too. An enum goes through
        // int64, as to_string takes no scoped enum. So true is 1:1 and 42 is 2:42.
        if constexpr (std::is_same_v<T, bool>) {
            (*this)(std::string(field ? "1" : "0"));
        } else if constexpr (std::is_enum_v<T>) {
            (*this)(static_cast<std::int64_t>(field));
        } else if constexpr (std::is_integral_v<T>) {
            (*this)(std::to_string(field));
        } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
            (*this)(field.string());
        } else if constexpr (is_optional<T>::value) {
            (*this)(field.has_value());
            // An empty optional is 1:0; one holding the number 7 is 1:1 followed by 1:7.
            if (field)
                (*this)(*field);
        } else if constexpr (is_vector<T>::value) {
            (*this)(field.size());
            // The texts a and bc go as 1:2, 1:a and 2:bc, the count first.
            for (const auto& each : field)
                (*this)(each);
        } else if constexpr (is_map<T>::value) {
            (*this)(field.size());
            for (const auto& [key, each] : field) {
                (*this)(key);
                (*this)(each);
            }
        } else {
            // Any other type must have a fields() list, or this does not compile.
            fields(*this, field);
        }
    }
};

[[noreturn]] void out_of_step()
{
    throw std::runtime_error("worker stream out of step");
}

struct Reader {
    std::FILE* from;

    // One field's bytes; false at a clean end of the stream.
    bool next(std::string& text) const
    {
        std::size_t size = 0;
        int c = 0;
        bool any = false;
        while ((c = std::fgetc(from)) != EOF && c != ':') {
            // The bound is tested before the multiplication, so a corrupt length stops here long
            // before a 64-bit size could overflow.
            if (c < '0' || c > '9' || size > (std::size_t{1} << 40))
                out_of_step();
            size = size * 10 + static_cast<std::size_t>(c - '0');
            any = true;
        }
        // The stream may end before a field's first digit; an end among the digits means that the
        // writer was cut off.
        if (c == EOF) {
            if (any)
                out_of_step();
            return false;
        }
        text.resize(size);
        // Fewer bytes than announced: the writer stopped in the middle of a field.
        if (size > 0 && std::fread(text.data(), 1, size, from) != size)
            out_of_step();
        return true;
    }

    void operator()(std::string& text) const
    {
        // Within a record even a clean end is an error, because more fields were due. read_event()
        // calls next() directly for the one place where the stream may end.
        if (!next(text))
            out_of_step();
    }

    template <typename T>
    void operator()(T& field) const
    {
        if constexpr (std::is_same_v<T, bool>) {
            std::string text;
            (*this)(text);
            field = text == "1";
        } else if constexpr (std::is_enum_v<T>) {
            std::int64_t number = 0;
            (*this)(number);
            field = static_cast<T>(number);
        } else if constexpr (std::is_integral_v<T>) {
            std::string text;
            (*this)(text);
            // The whole text must be one number that fits the field: 12x is refused, and so is 300
            // for an eight-bit type.
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), field);
            if (error != std::errc() || end != text.data() + text.size())
                out_of_step();
        } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
            std::string text;
            (*this)(text);
            field = text;
        } else if constexpr (is_optional<T>::value) {
            bool present = false;
            (*this)(present);
            // The old value goes first, so that reading into a used record replaces it; the lists
            // and maps below are cleared for the same reason.
            field.reset();
            if (present)
                (*this)(field.emplace());
        } else if constexpr (is_vector<T>::value) {
            std::size_t count = 0;
            (*this)(count);
            field.clear();
            for (; count > 0; --count)
                (*this)(field.emplace_back());
        } else if constexpr (is_map<T>::value) {
            std::size_t count = 0;
            (*this)(count);
            field.clear();
            for (; count > 0; --count) {
                // Key and value alternate in the stream, so the key is read in full before its
                // entry is made and filled in place.
                typename T::key_type key{};
                (*this)(key);
                (*this)(field[key]);
            }
        } else {
            fields(*this, field);
        }
    }
};

}  // namespace

void write_event(std::FILE* to, const Event& event)
{
    // An event with both parts is written as two records, which read_event() returns as two
    // events.
    const Writer write{to};
    if (event.check) {
        write(std::string("check"));
        write(*event.check);
    }
    if (event.end) {
        write(std::string("end"));
        write(*event.end);
    }
    // Pushes the event out of the stdio buffer at once, so that it still reaches the grader if the
    // worker is killed in a later step.
    std::fflush(to);
}

std::optional<Event> read_event(std::FILE* from)
{
    const Reader read{from};
    std::string kind;
    if (!read.next(kind))
        return std::nullopt;
    Event event;
    if (kind == "check")
        read(event.check.emplace());
    else if (kind == "end")
        read(event.end.emplace());
    else
        out_of_step();
    return event;
}

}  // namespace grader
