#include "frontends/speaker/Speaker.h"

#include <algorithm>

#include <SDL.h>  // its types and constants: the library itself is loaded at the first tone
#include <fcntl.h>
#include <unistd.h>

#include "frontends/loader/LazyLibrary.h"

constexpr int SampleRate = 44100;
constexpr int BufferSamples = 512;  // about 12 ms: the tone starts on time
constexpr int16_t Loudness = 3000;  // a tenth of full scale, as a speaker beep was no shout
constexpr int ChunkSamples = 4096;

// Resting: the card was let go once a beep had played; the next tone opens it again.
enum SpeakerState { SpeakerNotTried, SpeakerOpen, SpeakerResting, SpeakerAbsent };
static SpeakerState State = SpeakerNotTried;
static SDL_AudioDeviceID Card;
static int Rate = SampleRate;
static int Hertz;     // the tone sounding, 0 for silence
static double Phase;  // 0..1 through one period, carried from one wait to the next of a tone
static std::vector<std::vector<int16_t>>* Recording;

// An open card costs its feeding thread's wake-ups even when it plays silence or
// is paused, so it is let go this long after the last sample it was handed
// should have sounded: by then its own buffer and the sound server's have played.
constexpr auto RestAfter = std::chrono::milliseconds(250);
static SpeakerClock::time_point PlayedBy;  // when every sample handed to the card has sounded

// SDL and all it brings (the sound servers' clients, X11, Wayland) take longer to
// load than a short run takes to do its work, so a run that never beeps never
// loads it: the calls the speaker makes are looked up when the first tone asks
// for the card. Where the window has SDL loaded already, this is the same library.
static LazyLibrary SdlLibrary = {"libSDL2-2.0.so.0"};
struct SdlCalls {
  decltype(&SDL_SetHint) SetHint;
  decltype(&SDL_InitSubSystem) InitSubSystem;
  decltype(&SDL_QuitSubSystem) QuitSubSystem;
  decltype(&SDL_OpenAudioDevice) OpenAudioDevice;
  decltype(&SDL_PauseAudioDevice) PauseAudioDevice;
  decltype(&SDL_QueueAudio) QueueAudio;
  decltype(&SDL_GetQueuedAudioSize) GetQueuedAudioSize;
  decltype(&SDL_CloseAudioDevice) CloseAudioDevice;
  decltype(&SDL_Quit) Quit;
};
static SdlCalls Sdl;

// Each call is found by the name of the member that holds it, so the two never differ.
#define SDL_CALL(name) LibraryCall{"SDL_" #name, Sdl.name}

// False when the library is not installed, or not whole (the front end then has no card).
static bool LoadSdl() {
  return LoadLazyLibrary(SdlLibrary, SDL_CALL(SetHint), SDL_CALL(InitSubSystem), SDL_CALL(QuitSubSystem),
                         SDL_CALL(OpenAudioDevice), SDL_CALL(PauseAudioDevice), SDL_CALL(QueueAudio),
                         SDL_CALL(GetQueuedAudioSize), SDL_CALL(CloseAudioDevice), SDL_CALL(Quit));
}

// Audio back ends may complain on standard error when there is no card; that
// would land on the screen, so it goes nowhere while the card opens.
static bool Quietly(bool (*start)()) {
  int savedError = dup(STDERR_FILENO);
  int nowhere = open("/dev/null", O_WRONLY);
  if (nowhere >= 0) dup2(nowhere, STDERR_FILENO);
  const bool opened = start();
  if (savedError >= 0) dup2(savedError, STDERR_FILENO), close(savedError);
  if (nowhere >= 0) close(nowhere);
  return opened;
}

static bool OpenDevice() {
  SDL_AudioSpec wanted{}, got{};
  wanted.freq = SampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = BufferSamples;
  Card = Sdl.OpenAudioDevice(nullptr, 0, &wanted, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (Card == 0) return false;
  Rate = got.freq;
  Sdl.PauseAudioDevice(Card, 0);  // silence while nothing is queued
  PlayedBy = SpeakerClock::now();
  return true;
}

static bool StartAudio() {
  Sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the front end owns the signals
  if (Sdl.InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  if (OpenDevice()) return true;
  Sdl.QuitSubSystem(SDL_INIT_AUDIO);
  return false;
}

// The card open for a tone: at the first tone, and again after a rest.
static bool CardReady() {
  if (State == SpeakerNotTried) State = LoadSdl() && Quietly(StartAudio) ? SpeakerOpen : SpeakerAbsent;
  if (State == SpeakerResting && !Quietly(OpenDevice)) {
    Sdl.QuitSubSystem(SDL_INIT_AUDIO);
    State = SpeakerAbsent;
  }
  if (State == SpeakerResting) State = SpeakerOpen;
  return State == SpeakerOpen;
}

bool SpeakerTone(int hertz) {
  const bool card = CardReady();
  Hertz = hertz;
  Phase = 0;  // every tone starts on the speaker's edge, so a beep is the same each time
  if (Recording && card) Recording->emplace_back();
  return card;
}

// A square wave, as the speaker's one bit gave.
static void QueueTone(int samples) {
  static int16_t chunk[ChunkSamples];
  while (samples > 0) {
    const int count = samples < ChunkSamples ? samples : ChunkSamples;
    for (int i = 0; i < count; ++i) {
      Phase += static_cast<double>(Hertz) / Rate;
      if (Phase >= 1) Phase -= 1;
      chunk[i] = Phase < 0.5 ? Loudness : -Loudness;
    }
    Sdl.QueueAudio(Card, chunk, static_cast<Uint32>(count * sizeof chunk[0]));
    if (Recording && !Recording->empty()) Recording->back().insert(Recording->back().end(), chunk, chunk + count);
    samples -= count;
  }
}

static SpeakerClock::duration Lasting(int64_t samples) {
  return std::chrono::duration_cast<SpeakerClock::duration>(std::chrono::duration<double>(static_cast<double>(samples) / Rate));
}

void SpeakerWait(int milliseconds) {
  if (State == SpeakerNotTried || Hertz <= 0 || milliseconds <= 0 || !CardReady()) return;
  const int samples = static_cast<int>(static_cast<int64_t>(milliseconds) * Rate / 1000);
  QueueTone(samples);
  PlayedBy = std::max(PlayedBy, SpeakerClock::now()) + Lasting(samples);
}

void SpeakerSilence() { Hertz = 0; }

SpeakerClock::time_point SpeakerRestDue() {
  return State == SpeakerOpen ? PlayedBy + RestAfter : SpeakerClock::time_point::max();
}

void SpeakerRest() {
  const SpeakerClock::time_point now = SpeakerClock::now();
  if (State != SpeakerOpen || now < PlayedBy + RestAfter) return;
  // A card that fell behind (a busy sound server) still has the beep's end to play.
  if (const Uint32 left = Sdl.GetQueuedAudioSize(Card); left > 0) {
    PlayedBy = now + Lasting(left / sizeof(int16_t));
    return;
  }
  Sdl.CloseAudioDevice(Card);
  State = SpeakerResting;
}

bool SpeakerHoldsCard() { return State == SpeakerOpen; }

void SpeakerClose() {
  if (State == SpeakerOpen) Sdl.CloseAudioDevice(Card);
  if (State == SpeakerOpen || State == SpeakerResting) Sdl.QuitSubSystem(SDL_INIT_AUDIO);
  State = SpeakerNotTried;
  Hertz = 0;
  Phase = 0;
}

void SpeakerQuitSdl() {
  if (SdlLibrary.State == LazyLibrary::Loaded) Sdl.Quit();
}

int SpeakerRate() { return Rate; }

void SpeakerRecordInto(std::vector<std::vector<int16_t>>* tones) { Recording = tones; }
