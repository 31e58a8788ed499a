// A stand-in for ffmpeg, ffprobe or wmic in the tests, on Linux and Windows alike. The tests copy
// it under the name they need (dir/ffmpeg, dir\ffmpeg.exe) and write its behaviour beside it, in
// a file named like the copy with the extension ".fake": one command a line.
//
// The commands before the first "when" run at every call. Then the first section whose "when"
// words stand one after another among the arguments runs ("when -c:v h264_nvenc"), or the
// "otherwise" section when none matches. Commands:
//   out TEXT / err TEXT   write TEXT on standard output / error; \n \r \t \\ are escapes
//   args FILE             write each argument and a line end to FILE ("-": standard output)
//   log FILE              append the arguments, joined by spaces, and a line end to FILE
//   cat FILE              copy FILE to standard output
//   lines FROM TO TEXT    write "TEXT n" on a line of its own for n from FROM to TO
//   touch FILE            create FILE
//   output                create the file the last argument names (without ffmpeg's "file:"
//                         prefix), as ffmpeg writes its output
//   pid FILE              write this process's id to FILE
//   ignore-term           ignore SIGTERM (nothing on Windows, where nothing can be ignored)
//   console               write "console" when it has a console window (Windows), else "none"
//   sleep MS              wait MS milliseconds
//   exit CODE             end with CODE (the end of the commands ends with 0)
//   crash                 end as a crashed program does
// Text goes out in the system's encoding, as the real tools write it; files hold UTF-8.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

using Words = std::vector<std::string>;

#ifdef _WIN32
std::string utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string result(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), result.data(), size, nullptr,
                        nullptr);
    return result;
}

std::wstring wide(const std::string& text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring result(size, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), result.data(), size);
    return result;
}

// The system's ANSI code page, which a program without a console writes in.
std::string system_encoding(const std::string& text) {
    const std::wstring w = wide(text);
    const int size =
        WideCharToMultiByte(CP_ACP, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string result(size, '\0');
    WideCharToMultiByte(CP_ACP, 0, w.data(), int(w.size()), result.data(), size, nullptr, nullptr);
    return result;
}

fs::path own_path() {
    std::wstring buffer(32768, L'\0');
    buffer.resize(GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size())));
    return fs::path(buffer);
}

Words arguments(int, char**) {
    int count = 0;
    wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
    Words words;
    for (int i = 1; i < count; ++i)
        words.push_back(utf8(list[i]));
    LocalFree(list);
    return words;
}

long process_id() {
    return long(GetCurrentProcessId());
}

void ignore_termination() {}

bool has_console_window() {
    return GetConsoleWindow() != nullptr;
}

[[noreturn]] void crash() {
    ExitProcess(0xC0000005); // the status of an access violation
}
#else
std::string system_encoding(const std::string& text) {
    return text;
}

fs::path own_path() {
    return fs::read_symlink("/proc/self/exe");
}

Words arguments(int argc, char** argv) {
    return Words(argv + 1, argv + argc);
}

long process_id() {
    return long(getpid());
}

void ignore_termination() {
    std::signal(SIGTERM, SIG_IGN);
}

bool has_console_window() {
    return false;
}

[[noreturn]] void crash() {
    std::signal(SIGSEGV, SIG_DFL);
    std::raise(SIGSEGV);
    std::_Exit(139);
}
#endif

fs::path file_path(const std::string& utf8_name) {
#ifdef _WIN32
    return fs::path(wide(utf8_name));
#else
    return fs::path(utf8_name);
#endif
}

std::string unescape(const std::string& text) {
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            result += text[i];
            continue;
        }
        const char next = text[++i];
        result += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
    }
    return result;
}

void write(std::FILE* stream, const std::string& utf8_text) {
    const std::string bytes = system_encoding(utf8_text);
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

std::string one_per_line(const Words& words) {
    std::string result;
    for (const std::string& word : words)
        result += word + "\n";
    return result;
}

std::string spaced_line(const Words& words) {
    std::string result;
    for (const std::string& word : words)
        result += (result.empty() ? "" : " ") + word;
    return result + "\n";
}

// The first word of a line, and the rest of it after one space.
std::pair<std::string, std::string> split_command(const std::string& line) {
    const size_t space = line.find(' ');
    if (space == std::string::npos)
        return {line, {}};
    return {line.substr(0, space), line.substr(space + 1)};
}

Words split_words(const std::string& text) {
    std::istringstream stream(text);
    Words words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

bool contains_run(const Words& args, const Words& run) {
    if (run.empty() || run.size() > args.size())
        return false;
    for (size_t start = 0; start + run.size() <= args.size(); ++start) {
        if (std::equal(run.begin(), run.end(), args.begin() + long(start)))
            return true;
    }
    return false;
}

void run_command(const std::string& command, const std::string& rest, const Words& args) {
    if (command == "out") {
        write(stdout, unescape(rest));
    } else if (command == "err") {
        write(stderr, unescape(rest));
    } else if (command == "args") {
        if (rest == "-")
            write(stdout, one_per_line(args));
        else
            std::ofstream(file_path(rest), std::ios::binary) << one_per_line(args);
    } else if (command == "log") {
        std::ofstream(file_path(rest), std::ios::binary | std::ios::app) << spaced_line(args);
    } else if (command == "cat") {
        std::ifstream file(file_path(rest), std::ios::binary);
        std::ostringstream content;
        content << file.rdbuf();
        const std::string bytes = content.str();
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        std::fflush(stdout);
    } else if (command == "lines") {
        std::istringstream fields(rest);
        long from = 0, to = 0;
        std::string text;
        fields >> from >> to >> std::ws;
        std::getline(fields, text);
        for (long n = from; n <= to; ++n)
            write(stdout, text + " " + std::to_string(n) + "\n");
    } else if (command == "touch") {
        std::ofstream(file_path(rest), std::ios::binary | std::ios::app);
    } else if (command == "output") {
        std::string last = args.empty() ? std::string() : args.back();
        if (last.rfind("file:", 0) == 0)
            last.erase(0, 5);
        std::ofstream(file_path(last), std::ios::binary | std::ios::app);
    } else if (command == "pid") {
        // Written aside and renamed, so that a reader never sees half of it.
        const fs::path target = file_path(rest);
        fs::path partial = target;
        partial += ".partial";
        std::ofstream(partial, std::ios::binary) << process_id();
        fs::rename(partial, target);
    } else if (command == "ignore-term") {
        ignore_termination();
    } else if (command == "console") {
        write(stdout, has_console_window() ? "console\n" : "none\n");
    } else if (command == "sleep") {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(rest)));
    } else if (command == "exit") {
        std::exit(std::stoi(rest));
    } else if (command == "crash") {
        crash();
    } else {
        write(stderr, "fake tool: unknown command " + command + "\n");
        std::exit(99);
    }
}

} // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // The bytes that the behaviour names, line ends included, not a CR before every LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    const Words args = arguments(argc, argv);
    fs::path script = own_path();
    script.replace_extension(".fake");
    std::ifstream file(script, std::ios::binary);
    if (!file) {
        write(stderr, "fake tool: no behaviour file beside the program\n");
        return 98;
    }
    // Outside any section, in the matching one, or in a section that does not run.
    enum class Section { Common, Chosen, Skipped } section = Section::Common;
    bool chosen_one = false;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        const auto [command, rest] = split_command(line);
        if (command == "when" || command == "otherwise") {
            const bool matches = command == "otherwise" || contains_run(args, split_words(rest));
            section = !chosen_one && matches ? Section::Chosen : Section::Skipped;
            chosen_one = chosen_one || matches;
            continue;
        }
        if (section != Section::Skipped)
            run_command(command, rest, args);
    }
    return 0;
}
