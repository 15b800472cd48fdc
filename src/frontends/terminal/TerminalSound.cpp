// The speaker: a square wave on the sound card through SDL's audio (nothing else
// of SDL), opened the first time a tone sounds. Without a sound card the tone is
// the terminal's bell, and nothing is said about it.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>

#include "frontends/terminal/TerminalParts.h"

constexpr int SampleRate = 44100;
constexpr int BufferSamples = 512;  // about 12 ms: the tone starts and stops on time
constexpr int16_t Loudness = 3000;  // a tenth of full scale, as a speaker beep was no shout

enum SoundOutput { SoundNotTried, SoundCard, SoundBell };
static SoundOutput Output = SoundNotTried;
static SDL_AudioDeviceID AudioDevice;
static int DeviceRate = SampleRate;
static std::atomic<int> ToneHertz;
static double Phase;  // 0..1 through one period; only the audio thread touches it

static void FillTone(void*, Uint8* stream, int length) {
  auto* samples = reinterpret_cast<int16_t*>(stream);
  int hertz = ToneHertz.load();
  for (int i = 0; i < length / 2; ++i) {
    if (hertz <= 0) {
      samples[i] = 0;
      continue;
    }
    Phase += static_cast<double>(hertz) / DeviceRate;
    if (Phase >= 1) Phase -= 1;
    samples[i] = Phase < 0.5 ? Loudness : -Loudness;
  }
}

// Audio back ends may complain on standard error when there is no card; that
// would land on the screen, so it goes nowhere while the device opens.
static bool OpenAudioQuietly() {
  int savedError = dup(STDERR_FILENO);
  int nowhere = open("/dev/null", O_WRONLY);
  if (nowhere >= 0) dup2(nowhere, STDERR_FILENO);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the front end owns the signals
  bool opened = false;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec wanted{}, got{};
    wanted.freq = SampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = BufferSamples;
    wanted.callback = FillTone;
    AudioDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    opened = AudioDevice != 0;
    if (opened) DeviceRate = got.freq;
    if (!opened) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (savedError >= 0) dup2(savedError, STDERR_FILENO), close(savedError);
  if (nowhere >= 0) close(nowhere);
  return opened;
}

void SoundTone(int hertz) {
  if (Output == SoundNotTried) Output = OpenAudioQuietly() ? SoundCard : SoundBell;
  if (Output == SoundBell) {
    TerminalBell();
    return;
  }
  ToneHertz = hertz;
  SDL_PauseAudioDevice(AudioDevice, 0);
}

void SoundSilence() {
  if (Output != SoundCard) return;
  ToneHertz = 0;
  SDL_PauseAudioDevice(AudioDevice, 1);
}

void SoundClose() {
  if (Output == SoundCard) {
    SDL_CloseAudioDevice(AudioDevice);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_Quit();
  }
  Output = SoundNotTried;
}
