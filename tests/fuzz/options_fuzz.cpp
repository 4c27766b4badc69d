// The capture's command line from any bytes, split into arguments at each NUL: a refusal is one line, and what
// is accepted is a capture the program can make.
#include "Check.hpp"
#include "capture/Options.hpp"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Builds an argv from the input, passes it to parseOptions and checks whichever of three ends it
// reaches. A refusal must carry an error and leave help false. Help ends the run with nothing more
// checked. Accepted options must keep the ranges below and agree with the output name's extension.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args{"vimbra-capture"};
    // An argument is open before the first byte, so no byte lands in the program name: a, NUL, b
    // gives two arguments, and empty input gives one empty argument.
    args.emplace_back();
    for (std::size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    // Pointers are taken only once args has stopped growing, since growth can move the strings.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    capture::Options options;
    bool help = true;
    std::string error;
    const bool ok = capture::parseOptions(static_cast<int>(args.size()), argv.data(), options, help, error);
    if (!ok)
    {
        FUZZ_CHECK(!error.empty(), "a refusal says why");
        FUZZ_CHECK(error.find('\n') == std::string::npos && error.find('\r') == std::string::npos,
                   "a refusal is one line");
        FUZZ_CHECK(!help, "a refusal is no help");
        return 0;
    }
    if (help)
        return 0;
    FUZZ_CHECK(options.width >= 16 && options.width <= 8192 && options.width % 2 == 0, "an even width in range");
    FUZZ_CHECK(options.height >= 16 && options.height <= 8192 && options.height % 2 == 0, "an even height in range");
    FUZZ_CHECK(options.fps >= 1 && capture::showRate % options.fps == 0, "a rate that samples whole frames");
    FUZZ_CHECK(options.holdSeconds >= 0.0 && options.holdSeconds <= 86400.0, "a hold in range");
    // The substr below needs four characters; with fewer, the unsigned start position would wrap.
    FUZZ_CHECK(options.output.size() >= 4, "an output named, if only by its extension");
    std::string extension = options.output.substr(options.output.size() - 4);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    FUZZ_CHECK(extension == (options.container == capture::Container::Mkv ? ".mkv" : ".mp4"),
               "the container the output's name says");
    return 0;
}
