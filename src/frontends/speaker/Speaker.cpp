#include "frontends/speaker/Speaker.h"

#include <SDL.h>  // its types and constants: the library itself is loaded at the first tone
#include <fcntl.h>
#include <unistd.h>

#include "frontends/loader/LazyLibrary.h"

constexpr int SampleRate = 44100;
constexpr int BufferSamples = 512;  // about 12 ms: the tone starts on time
constexpr int16_t Loudness = 3000;  // a tenth of full scale, as a speaker beep was no shout
constexpr int ChunkSamples = 4096;

enum SpeakerState { SpeakerNotTried, SpeakerOpen, SpeakerAbsent };
static SpeakerState State = SpeakerNotTried;
static SDL_AudioDeviceID Card;
static int Rate = SampleRate;
static int Hertz;     // the tone sounding, 0 for silence
static double Phase;  // 0..1 through one period, carried from one wait to the next of a tone
static std::vector<std::vector<int16_t>>* Recording;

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
                         SDL_CALL(CloseAudioDevice), SDL_CALL(Quit));
}

// Audio back ends may complain on standard error when there is no card; that
// would land on the screen, so it goes nowhere while the card opens.
static bool OpenCardQuietly() {
  if (!LoadSdl()) return false;
  int savedError = dup(STDERR_FILENO);
  int nowhere = open("/dev/null", O_WRONLY);
  if (nowhere >= 0) dup2(nowhere, STDERR_FILENO);
  Sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the front end owns the signals
  bool opened = false;
  if (Sdl.InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec wanted{}, got{};
    wanted.freq = SampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = BufferSamples;
    Card = Sdl.OpenAudioDevice(nullptr, 0, &wanted, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    opened = Card != 0;
    if (opened) Rate = got.freq, Sdl.PauseAudioDevice(Card, 0);  // silence while nothing is queued
    if (!opened) Sdl.QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (savedError >= 0) dup2(savedError, STDERR_FILENO), close(savedError);
  if (nowhere >= 0) close(nowhere);
  return opened;
}

bool SpeakerTone(int hertz) {
  if (State == SpeakerNotTried) State = OpenCardQuietly() ? SpeakerOpen : SpeakerAbsent;
  Hertz = hertz;
  Phase = 0;  // every tone starts on the speaker's edge, so a beep is the same each time
  if (Recording && State == SpeakerOpen) Recording->emplace_back();
  return State == SpeakerOpen;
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

void SpeakerWait(int milliseconds) {
  if (State != SpeakerOpen || Hertz <= 0 || milliseconds <= 0) return;
  QueueTone(static_cast<int>(static_cast<int64_t>(milliseconds) * Rate / 1000));
}

void SpeakerSilence() { Hertz = 0; }

void SpeakerClose() {
  if (State == SpeakerOpen) {
    Sdl.CloseAudioDevice(Card);
    Sdl.QuitSubSystem(SDL_INIT_AUDIO);
  }
  State = SpeakerNotTried;
  Hertz = 0;
  Phase = 0;
}

void SpeakerQuitSdl() {
  if (SdlLibrary.State == LazyLibrary::Loaded) Sdl.Quit();
}

int SpeakerRate() { return Rate; }

void SpeakerRecordInto(std::vector<std::vector<int16_t>>* tones) { Recording = tones; }
