// Every text the intro shows and the moment they announce, in one place so tests can check the font covers
// the texts and the moment agrees with them.
#pragma once

#include <array>
#include <cstdint>

#ifndef VIMBRA_EVENT_URL
#error "VIMBRA_EVENT_URL must be defined by the build"
#endif

#define VIMBRA_WIDEN2(s) L##s
#define VIMBRA_WIDEN(s) VIMBRA_WIDEN2(s)

namespace texts
{

inline constexpr const char* windowTitle = "VIMBRA 2021 INVITATION";
inline constexpr const char* promptCaption = "Vimbra 2021 Invitation by Trelkam";
inline constexpr const char* promptText = "Which?";
inline constexpr const char* eventUrl = VIMBRA_EVENT_URL;

inline constexpr std::array<const char*, 4> refusals = {"Nein", "Nope", "Nahh", "Neee"};
inline constexpr const char* question = "Imbra?";
inline constexpr const char* answer = "Ja.";
inline constexpr const char* answerQuery = "Ja?";
inline constexpr const wchar_t* titleWord = L"V\u00edmbra";
inline constexpr const char* dateLine = "2021-08-14 @ 15:00 CEST";
// The opening as Unix time: the 15:00 CEST (13:00 UTC) of the date line and the invitation.
inline constexpr std::int64_t partyStart = 1628946000;

inline constexpr const char* scrollText =
    "Hello there! There was no invitation made for the online-only imbra 2021 so jorvy told me to "
    "just make one. Well, the result is this! Sounds like a C64, right? Actually, the Commodore "
    "that I created this on is OH GOD WHAT IS HAPPENING OH NO THIS WASN'T SUPPOSED TO DO THIS SEND "
    "HELP";

inline constexpr const char* greetingsHeading = "GREETINGS";

// Ten lines; entries two spaces apart, "handle/group^group" for people in groups.
inline constexpr const char* greetingsBlock = "Moxie/Nullpunkt  Tarn  Pixelhexe  Quorra/Bitfall  Oz  Lu\n"
                                              "Krell/Fairwave^Nullpunkt  Sable Fox  Dr. Voxel/Kaskade\n"
                                              "Juno/Bitfall^Grautoene  Rastamaus  Hexenkessel Crew\n"
                                              "Fenwick/Lodestar  Nimbu/Kaskade^Fairwave^Okta  Brisk\n"
                                              "Okta  Lodestar  Velvet Noise/Grautoene  Pilz/Kaskade\n"
                                              "Zephyr/Nullpunkt^Okta  Grautoene  Mister Byte/Fairwave\n"
                                              "Tessel/Lodestar^Bitfall^Kaskade  Radio Wobbel\n"
                                              "Kaskade  Glimmer/Nullpunkt^Okta^Grautoene\n"
                                              "Wobbel/Okta^Grautoene  Gorm/Fairwave^Lodestar\n"
                                              "Fairwave  Hazel Byte/Bitfall^Lodestar^Okta";

inline constexpr const char* invitationHeading = "YOU ARE INVITED";

// "%s" is the slot for the countdown phrase, not a format directive.
inline constexpr const wchar_t* inviteText =
    L"V\u00edmbra - The No-Compo Pandemic Special\n"
    L"Opening event: 2021-08-14 at 15:00 CEST (UTC+2)\n"
    L"  (%s)\n"
    L"\n"
    L"- \"no rules\" GRAPHICS COMPO\n"
    L"  (use any tool you want!)\n"
    L"- \"no rules\" REALTIME/ANIMATION COMPOS\n"
    L"  (make up your own compo\u2122!)\n"
    L"- BREAKBEATS IN THE MIX WITH ZORVENT\n"
    L"  (a real dj might consider playing your 125-140 bpm tracks!)\n"
    L"\n"
    L"   More information at " VIMBRA_WIDEN(VIMBRA_EVENT_URL) L"\n"
                                                              L"   Press F to visit the website!";

inline constexpr const char* countdownBefore = "that's in ";
inline constexpr const char* countdownAfter = " seconds!";
inline constexpr const char* countdownPast = "that's in the past!";

inline constexpr const char* creditLine = "invitation intro by Trelkam";

} // namespace texts
