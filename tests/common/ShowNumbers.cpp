// Reads tests/show.json, the one place the tests' shared numbers of the show are written.
#include "ShowNumbers.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>

namespace
{
// Each field is fetched with at(), which throws when the key is absent, so no field is left at the
// zero default its struct gives it.
ShowNumbers load()
{
    std::ifstream file(VIMBRA_SHOW_FILE);
    if (!file)
        throw std::runtime_error("cannot read " VIMBRA_SHOW_FILE);
    const nlohmann::json json = nlohmann::json::parse(file);
    ShowNumbers numbers;
    numbers.tempo = json.at("tempo").get<double>();
    numbers.handOver = json.at("handOver").get<double>();
    numbers.sampleRate = json.at("sampleRate").get<unsigned>();
    numbers.soundtrackFrames = json.at("soundtrackFrames").get<std::uint64_t>();
    // Reading into a fixed array throws when the JSON list is too short.
    numbers.darkBlue = json.at("darkBlue").get<std::array<std::uint8_t, 3>>();
    const nlohmann::json& invitation = json.at("invitation");
    numbers.invitationHeading = invitation.at("heading").get<std::array<int, 4>>();
    numbers.invitationHeadingStart = invitation.at("headingStart").get<std::array<int, 4>>();
    numbers.invitationBody = invitation.at("body").get<std::array<int, 4>>();
    return numbers;
}
} // namespace

const ShowNumbers& showNumbers()
{
    // The first call runs load(); later calls share its result. If load() throws, the static stays
    // uninitialised and the next call tries again.
    static const ShowNumbers numbers = load();
    return numbers;
}
