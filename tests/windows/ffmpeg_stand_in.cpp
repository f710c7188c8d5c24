// A stand-in for ffmpeg.exe, for testing the Windows program's recording where no Windows ffmpeg
// is at hand. It takes the two command lines the program gives ffmpeg, checks them and what comes
// through the pipes, and writes as its output a file that ends as its container does, holding what
// it saw as text:
// - recording: the IVF picture stream on standard input (its header, then frames of 4:2:0 of the
//   header's size, numbered upwards from 0) and 16-bit mono sound from the named pipe it is given,
//   as much of it as the frames last, read in time order as ffmpeg reads them;
// - chapters: the video it wrote before and an ffmetadata file of chapters, which it adds.
// Anything else is a message on stderr and exit 1. FFMPEG_STAND_IN makes it misbehave: "fail"
// (reads everything, then fails), "cut" (a file that ends before its container does, and exit 0),
// "stall" (reads nothing, uses no CPU time), "busy:MS" (works MS ms before it reads anything).
// While it stalls, FFMPEG_STAND_IN_ALIVE names a file it adds a line to every 100 ms.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <optional>
#include <vector>

namespace {

constexpr const char* kMarker = "stand-in ffmpeg saw:\n";
constexpr int kFramesPerSecond = 70;

[[noreturn]] void refuse(const std::string& why) {
    std::fprintf(stderr, "stand-in ffmpeg: %s\n", why.c_str());
    std::exit(1);
}

std::string utf8(const wchar_t* wide) {
    const int count = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), count, nullptr, nullptr);
    text.pop_back();
    return text;
}

std::wstring wide(const std::string& text) {
    const int count = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), count);
    out.pop_back();
    return out;
}

struct Input {
    std::map<std::string, std::string> options;
    std::string url;
};

struct CommandLine {
    std::map<std::string, std::vector<std::string>> options;  // every value of each option
    std::vector<Input> inputs;
    std::map<std::string, std::string> outputOptions;
    std::string output;

    bool has(const std::string& option, const std::string& value) const {
        const auto found = options.find(option);
        if (found == options.end()) return false;
        for (const std::string& v : found->second) {
            if (v == value) return true;
        }
        return false;
    }
};

// ffmpeg's form: options for an input before its -i, options for the output before its name.
CommandLine parse(const std::vector<std::string>& args) {
    static const char* const kFlags[] = {"-hide_banner", "-nostdin", "-xerror", "-y"};
    CommandLine line;
    std::map<std::string, std::string> pending;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool flag = false;
        for (const char* f : kFlags) flag = flag || arg == f;
        if (flag) {
            line.options[arg].push_back("");
        } else if (arg == "-i" && i + 1 < args.size()) {
            line.inputs.push_back({pending, args[++i]});
            pending.clear();
        } else if (arg.size() > 1 && arg[0] == '-' && i + 1 < args.size()) {
            pending[arg] = args[i + 1];
            line.options[arg].push_back(args[++i]);
        } else if (i + 1 == args.size()) {
            line.output = arg;
            line.outputOptions = pending;
        } else {
            refuse("unexpected argument '" + arg + "'");
        }
    }
    if (line.output.rfind("file:", 0) != 0) refuse("the output is not named as a file: '" + line.output + "'");
    const std::string container = line.outputOptions["-f"];
    if (container != "mp4" && container != "matroska") refuse("no container for the output (-f mp4 or matroska)");
    return line;
}

std::FILE* openNamed(const std::string& url, const wchar_t* mode) {
    if (url.rfind("file:", 0) != 0) refuse("'" + url + "' is not named as a file");
    std::FILE* file = _wfopen(wide(url.substr(5)).c_str(), mode);
    if (file == nullptr) refuse("cannot open '" + url + "'");
    return file;
}

void appendBigEndian(std::string& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// The text in a file that ends where its container says: MP4 boxes (the index among them, the
// text in a free box, last), or Matroska's EBML header and a segment holding a void element.
void writeOutput(const CommandLine& line, const std::string& text, bool cutShort) {
    std::string bytes;
    if (line.outputOptions.at("-f") == "mp4") {
        bytes += std::string("\0\0\0\x10" "ftypisom\0\0\0\0", 16);
        bytes += std::string("\0\0\0\x08" "moov", 8);
        appendBigEndian(bytes, 8 + text.size(), 4);
        bytes += "free" + text;
    } else {
        bytes += std::string("\x1a\x45\xdf\xa3\x80", 5);
        bytes += "\x18\x53\x80\x67\x01";
        appendBigEndian(bytes, 1 + 8 + text.size(), 7);
        bytes += "\xec\x01";
        appendBigEndian(bytes, text.size(), 7);
        bytes += text;
    }
    if (cutShort) bytes.resize(bytes.size() / 2);
    std::FILE* out = openNamed(line.output, L"wb");
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written) refuse("cannot write '" + line.output + "'");
}

std::uint64_t littleEndian(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

bool readExactly(std::FILE* in, unsigned char* into, std::size_t count) {
    return std::fread(into, 1, count, in) == count;
}

// Reads and counts the sound up to a number of samples, or to its end (nothing for upTo). Its pipe
// is opened at the first read, after the first frame and a pause: ffmpeg opens its second input only
// once it has looked into the first, while the program may have filled the picture's pipe.
class Sound {
public:
    explicit Sound(std::string url) : url_(std::move(url)) {}
    ~Sound() {
        if (in_ != nullptr) std::fclose(in_);
    }
    void readTo(std::optional<std::uint64_t> upTo) {
        if (in_ == nullptr) {
            Sleep(kOpenAfterMs);
            in_ = openNamed(url_, L"rb");
        }
        std::vector<unsigned char> buffer(1 << 16);
        while (!ended_ && (!upTo || bytes_ / 2 < *upTo)) {
            const std::size_t wanted = upTo ? std::min<std::uint64_t>(buffer.size(), *upTo * 2 - bytes_) : buffer.size();
            const std::size_t n = std::fread(buffer.data(), 1, wanted, in_);
            bytes_ += n;
            ended_ = n == 0;
        }
    }
    std::uint64_t bytes() const { return bytes_; }

private:
    static constexpr DWORD kOpenAfterMs = 200;
    std::string url_;
    std::FILE* in_ = nullptr;
    std::uint64_t bytes_ = 0;
    bool ended_ = false;
};

struct Pictures {
    std::uint64_t width = 0, height = 0, packets = 0, frames = 0;
};

// The frames, and the sound in time order as ffmpeg takes it: before each frame, the sound up to
// its moment. A program that holds the sound back until the frames are in would wait here for ever.
Pictures readPictures(std::FILE* in, Sound& sound, std::uint64_t rate) {
    unsigned char header[32];
    if (!readExactly(in, header, sizeof(header))) refuse("the picture stream has no IVF header");
    if (std::memcmp(header, "DKIF", 4) != 0 || littleEndian(header + 6, 2) != 32 || std::memcmp(header + 8, "I420", 4) != 0) {
        refuse("the picture stream's header is not IVF of I420");
    }
    if (littleEndian(header + 16, 4) != kFramesPerSecond || littleEndian(header + 20, 4) != 1) {
        refuse("the picture stream is not 70 frames a second");
    }
    Pictures seen;
    seen.width = littleEndian(header + 12, 2);
    seen.height = littleEndian(header + 14, 2);
    const std::uint64_t frameBytes = seen.width * seen.height * 3 / 2;
    std::vector<unsigned char> planes(frameBytes);
    unsigned char frame[12];
    std::uint64_t next = 0;
    while (readExactly(in, frame, 1)) {
        if (!readExactly(in, frame + 1, sizeof(frame) - 1)) refuse("the picture stream ends inside a frame's header");
        if (littleEndian(frame, 4) != frameBytes) refuse("a frame of " + std::to_string(littleEndian(frame, 4)) + " bytes");
        const std::uint64_t number = littleEndian(frame + 4, 8);
        if (number < next || (seen.packets == 0 && number != 0)) refuse("frame " + std::to_string(number) + " out of order");
        if (!readExactly(in, planes.data(), frameBytes)) refuse("the picture stream ends inside a frame");
        sound.readTo(number * rate / kFramesPerSecond);
        next = number + 1;
        ++seen.packets;
    }
    seen.frames = next;
    return seen;
}

void record(const CommandLine& line, const std::string& mode) {
    for (const char* flag : {"-nostdin", "-y", "-xerror"}) {
        if (!line.has(flag, "")) refuse(std::string("no ") + flag);
    }
    if (!line.has("-map", "0:v") || !line.has("-map", "1:a") || !line.has("-c:v", "libx264") ||
        !line.has("-c:a", "aac") || !line.has("-vf", "fps=70")) {
        refuse("not told to encode the picture with libx264 at 70 frames a second and the sound with aac");
    }
    if (line.inputs.size() != 2) refuse("two inputs expected, " + std::to_string(line.inputs.size()) + " given");
    const Input& picture = line.inputs[0];
    const Input& sound = line.inputs.at(1);
    if (picture.url != "pipe:0" || picture.options.count("-f") == 0 || picture.options.at("-f") != "ivf") {
        refuse("the first input is not IVF on standard input");
    }
    if (sound.options.count("-f") == 0 || sound.options.at("-f") != "s16le" || sound.options.count("-ac") == 0 ||
        sound.options.at("-ac") != "1" || sound.options.count("-ar") == 0) {
        refuse("the second input is not 16-bit mono sound at a given rate");
    }
    const std::uint64_t rate = std::strtoull(sound.options.at("-ar").c_str(), nullptr, 10);
    if (mode == "stall") {
        const char* alive = std::getenv("FFMPEG_STAND_IN_ALIVE");
        if (alive == nullptr) Sleep(INFINITE);
        for (;;) {
            if (std::FILE* beat = _wfopen(wide(alive).c_str(), L"ab")) {
                std::fputs("alive\n", beat);
                std::fclose(beat);
            }
            Sleep(100);
        }
    }
    if (mode.rfind("busy:", 0) == 0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atoi(mode.c_str() + 5));
        volatile std::uint64_t work = 0;
        while (std::chrono::steady_clock::now() < until) work = work + 1;
    }
    _setmode(_fileno(stdin), _O_BINARY);
    Sound heard(sound.url);
    const Pictures pictures = readPictures(stdin, heard, rate);
    heard.readTo(std::nullopt);
    const std::uint64_t soundBytes = heard.bytes();
    if (soundBytes % 2 != 0) refuse("the sound ends inside a sample");
    const std::uint64_t samples = soundBytes / 2;
    // The sound lasts into the last frame, not beyond it.
    if (pictures.frames == 0 || samples + 1 < (pictures.frames - 1) * rate / kFramesPerSecond ||
        samples > pictures.frames * rate / kFramesPerSecond + 1) {
        refuse(std::to_string(samples) + " samples at " + std::to_string(rate) + " Hz for " +
               std::to_string(pictures.frames) + " frames");
    }
    if (mode == "fail") refuse("failing, as told");
    writeOutput(line,
                std::string(kMarker) + "width=" + std::to_string(pictures.width) + "\nheight=" +
                    std::to_string(pictures.height) + "\nframes=" + std::to_string(pictures.frames) +
                    "\npictures=" + std::to_string(pictures.packets) + "\nrate=" + std::to_string(rate) +
                    "\nsamples=" + std::to_string(samples) + "\n",
                mode == "cut");
}

std::string readAll(std::FILE* in) {
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof(buffer), in)) > 0;) text.append(buffer, n);
    std::fclose(in);
    return text;
}

void addChapters(const CommandLine& line) {
    if (line.inputs.size() != 2 || line.inputs[1].options.count("-f") == 0 || !line.has("-map_chapters", "1") ||
        !line.has("-c", "copy")) {
        refuse("not told to copy a video with the chapters of an ffmetadata file");
    }
    const std::string video = readAll(openNamed(line.inputs[0].url, L"rb"));
    const auto at = video.find(kMarker);
    if (at == std::string::npos) refuse("'" + line.inputs[0].url + "' is not a video the stand-in wrote");
    std::string text = video.substr(at);
    const std::string meta = readAll(openNamed(line.inputs[1].url, L"rb"));
    if (meta.rfind(";FFMETADATA1\n", 0) != 0) refuse("the chapters are not ffmetadata");
    std::string chapters;
    int count = 0;
    std::uint64_t lastEnd = 0;
    for (std::size_t from = meta.find("[CHAPTER]\n"); from != std::string::npos; from = meta.find("[CHAPTER]\n", from + 1)) {
        std::map<std::string, std::string> keys;
        for (std::size_t cursor = meta.find('\n', from) + 1; cursor < meta.size() && meta[cursor] != '[';) {
            const std::size_t end = meta.find('\n', cursor);
            const std::string entry = meta.substr(cursor, end - cursor);
            keys[entry.substr(0, entry.find('='))] = entry.substr(entry.find('=') + 1);
            cursor = end + 1;
        }
        const std::uint64_t start = std::strtoull(keys["START"].c_str(), nullptr, 10);
        const std::uint64_t end = std::strtoull(keys["END"].c_str(), nullptr, 10);
        if (keys["TIMEBASE"] != "1/70" || end < start || start < lastEnd || keys["title"].empty()) {
            refuse("chapter " + std::to_string(count + 1) + " is not a titled span of frames from the end of the one before on");
        }
        lastEnd = end;
        chapters += "chapter=" + std::to_string(start) + "-" + std::to_string(end) + " " + keys["title"] + "\n";
        ++count;
    }
    writeOutput(line, text + "chapters=" + std::to_string(count) + "\n" + chapters, false);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(utf8(argv[i]));
    const CommandLine line = parse(args);
    const char* mode = std::getenv("FFMPEG_STAND_IN");
    const bool chapters = line.inputs.size() == 2 && line.inputs[1].options.count("-f") != 0 &&
                          line.inputs[1].options.at("-f") == "ffmetadata";
    if (chapters) {
        addChapters(line);
    } else {
        record(line, mode != nullptr ? mode : "");
    }
    return 0;
}
