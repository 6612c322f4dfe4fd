#include "records.hpp"

#include <stdexcept>

namespace grader {

namespace {

void put(std::FILE* to, const std::string& field)
{
    std::fprintf(to, "%zu:", field.size());
    std::fwrite(field.data(), 1, field.size(), to);
}

void put(std::FILE* to, long number)
{
    put(to, std::to_string(number));
}

void put(std::FILE* to, const std::vector<std::string>& fields)
{
    put(to, static_cast<long>(fields.size()));
    for (const std::string& field : fields)
        put(to, field);
}

// Reads one field; false at a clean end of the stream.
bool get(std::FILE* from, std::string& field)
{
    std::size_t size = 0;
    int c = 0;
    bool any = false;
    while ((c = std::fgetc(from)) != EOF && c != ':') {
        if (c < '0' || c > '9')
            throw std::runtime_error("worker stream out of step");
        size = size * 10 + static_cast<std::size_t>(c - '0');
        any = true;
    }
    if (c == EOF) {
        if (any)
            throw std::runtime_error("worker stream cut short");
        return false;
    }
    field.resize(size);
    if (size > 0 && std::fread(field.data(), 1, size, from) != size)
        throw std::runtime_error("worker stream cut short");
    return true;
}

std::string need(std::FILE* from)
{
    std::string field;
    if (!get(from, field))
        throw std::runtime_error("worker stream cut short");
    return field;
}

long need_number(std::FILE* from)
{
    return std::stol(need(from));
}

std::vector<std::string> need_list(std::FILE* from)
{
    std::vector<std::string> fields(static_cast<std::size_t>(need_number(from)));
    for (std::string& field : fields)
        field = need(from);
    return fields;
}

void put(std::FILE* to, const Given& given)
{
    put(to, given.program);
    put(to, given.args);
    put(to, given.input ? 1 : 0);
    put(to, given.input.value_or(""));
    put(to, given.input_note);
    std::vector<std::string> files;
    for (const auto& [name, bytes] : given.files) {
        files.push_back(name);
        files.push_back(bytes);
    }
    put(to, files);
    std::vector<std::string> sizes;
    for (const auto& [name, size] : given.sizes) {
        sizes.push_back(name);
        sizes.push_back(std::to_string(size));
    }
    put(to, sizes);
    std::vector<std::string> modes;
    for (const auto& [name, mode] : given.modes) {
        modes.push_back(name);
        modes.push_back(std::to_string(mode));
    }
    put(to, modes);
    put(to, given.environment);
    put(to, given.conditions);
    put(to, given.folder.string());
    put(to, static_cast<long>(given.earlier.size()));
    for (const Given& earlier : given.earlier)
        put(to, earlier);
}

Given need_given(std::FILE* from)
{
    Given given;
    given.program = need(from);
    given.args = need_list(from);
    const bool has_input = need_number(from) != 0;
    std::string input = need(from);
    if (has_input)
        given.input = std::move(input);
    given.input_note = need(from);
    const std::vector<std::string> files = need_list(from);
    for (std::size_t i = 0; i + 1 < files.size(); i += 2)
        given.files[files[i]] = files[i + 1];
    const std::vector<std::string> sizes = need_list(from);
    for (std::size_t i = 0; i + 1 < sizes.size(); i += 2)
        given.sizes[sizes[i]] = std::stoull(sizes[i + 1]);
    const std::vector<std::string> modes = need_list(from);
    for (std::size_t i = 0; i + 1 < modes.size(); i += 2)
        given.modes[modes[i]] = static_cast<unsigned>(std::stoul(modes[i + 1]));
    given.environment = need_list(from);
    given.conditions = need_list(from);
    given.folder = need(from);
    for (long i = need_number(from); i > 0; --i)
        given.earlier.push_back(need_given(from));
    return given;
}

}  // namespace

void write_event(std::FILE* to, const Event& event)
{
    if (event.check) {
        const Check& check = *event.check;
        put(to, "check");
        put(to, check.test);
        put(to, check.choice);
        put(to, check.label);
        put(to, check.bytes ? 1 : 0);
        put(to, check.expected);
        put(to, check.actual);
        put(to, check.passed ? 1 : 0);
        put(to, check.not_run ? 1 : 0);
        put(to, static_cast<long>(check.unmet));
        put(to, check.note);
        put(to, static_cast<long>(check.stopped));
        put(to, check.signal);
        put(to, check.stalled_step);
        put(to, check.given ? 1 : 0);
        if (check.given)
            put(to, *check.given);
    }
    if (event.end) {
        put(to, "end");
        put(to, event.end->test);
        put(to, static_cast<long>(event.end->ending));
        put(to, event.end->skip_reason);
        put(to, event.end->unrecorded_failure);
    }
    std::fflush(to);
}

std::optional<Event> read_event(std::FILE* from)
{
    std::string kind;
    if (!get(from, kind))
        return std::nullopt;
    Event event;
    if (kind == "check") {
        Check check;
        check.test = need(from);
        check.choice = need(from);
        check.label = need(from);
        check.bytes = need_number(from) != 0;
        check.expected = need(from);
        check.actual = need(from);
        check.passed = need_number(from) != 0;
        check.not_run = need_number(from) != 0;
        check.unmet = static_cast<harness::grading::Unmet>(need_number(from));
        check.note = need(from);
        check.stopped = static_cast<Stopped>(need_number(from));
        check.signal = static_cast<int>(need_number(from));
        check.stalled_step = static_cast<int>(need_number(from));
        if (need_number(from) != 0)
            check.given = need_given(from);
        event.check = std::move(check);
    } else if (kind == "end") {
        CaseEnd end;
        end.test = need(from);
        end.ending = static_cast<Ending>(need_number(from));
        end.skip_reason = need(from);
        end.unrecorded_failure = need(from);
        event.end = std::move(end);
    } else {
        throw std::runtime_error("worker stream out of step");
    }
    return event;
}

}  // namespace grader
