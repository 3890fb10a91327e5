#pragma once
// The sound kit the magazine calls: settings and the configuration screen,
// its own memory and file services, the two module players, and the sound
// device, open from "start" to "close". Operations that return an int
// return 0 for success and an error code otherwise; the ones that return
// nothing take the error exit themselves when they fail. The mix runs where
// the sink runs it (SDL's audio thread); every call here that changes what
// is mixed holds the sink's lock for that moment only.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio_sink.h"
#include "platform/dos_file.h"
#include "platform/platform.h"
#include "platform/sound/mixer.h"
#include "platform/sound/module_format.h"

namespace vmx::platform::sound {

enum KitError : int {
  kOk = 0,
  kOutOfMemory,
  kInvalidBlock,
  kFileNotFound,
  kFileRead,
  kFileWrite,
  kEndOfFile,
  kInvalidHandle,
  kInvalidModule,
  kModuleTooLarge,
  kDeviceFailed,
  kNotStarted,
  kAlreadyStarted,
  kInvalidArgument,
};
std::string_view KitErrorMessage(int code);

// Numbers as SOUND.CFG holds them.
inline constexpr std::int16_t kDetectDevice = -1;  // the host's default output
inline constexpr std::int16_t kNoSoundDevice = 0;  // named outputs follow from 1
inline constexpr std::uint16_t kCardNone = 0;
inline constexpr std::uint16_t kCardHostOutput = 1;
inline constexpr std::uint16_t kNotUsed = 0xFFFF;  // port, IRQ or DMA of a device that has none
inline constexpr std::uint16_t kMode8Bit = 1, kMode16Bit = 2, kModeMono = 4, kModeStereo = 8;

struct KitSettings {
  std::int16_t device = kDetectDevice;
  std::uint16_t cardType = kCardHostOutput;
  std::uint16_t port = kNotUsed;
  std::uint16_t irq = kNotUsed;
  std::uint16_t dma = kNotUsed;
  std::uint16_t mixingRate = 44100;
  std::uint16_t outputMode = kMode16Bit | kModeStereo;
  bool operator==(const KitSettings&) const = default;
};
inline constexpr std::size_t kSettingsFileBytes = 14;
inline constexpr std::uint16_t kLowestRate = 8000, kHighestRate = 48000;
std::array<std::uint8_t, kSettingsFileBytes> SettingsFileImage(const KitSettings& s);
// The settings a file holds, for a host with `outputs` named outputs. A file
// that is not 14 bytes gives the defaults; a device past the outputs there
// are now is the default output, and a rate or an output mode the kit cannot
// use is its default. `problem` then says, in a few words, what was wrong.
KitSettings SettingsFromFile(std::span<const std::uint8_t> bytes, std::size_t outputs, std::string& problem);

class SoundKit;
class KitModule;
using ModuleHandle = KitModule*;  // what "load module" hands out

class ModulePlayer {
 public:
  using Recogniser = bool (*)(std::span<const std::uint8_t>);
  ModulePlayer(SoundKit& kit, std::string_view name, Recogniser recognises)
      : kit_(kit), name_(name), recognises_(recognises) {}

  // `recognised` is set when the header is of this player's format.
  int Identify(std::span<const std::uint8_t> header, bool& recognised) const;
  // 0 to 64; the level of this player's module while it plays.
  int SetMasterVolume(std::uint8_t volume);

  std::string_view Name() const { return name_; }
  std::uint8_t MasterVolume() const { return volume_; }
  void ResetVolume() { volume_ = kFullLevel; }

 private:
  SoundKit& kit_;
  std::string_view name_;
  Recogniser recognises_;
  std::uint8_t volume_ = kFullLevel;
};

// The kit's driver stays resident in the PC for the run, over the PC's
// sound output; a kit of one's own may drive another output.
class SoundKit : public ResidentDriver {
 public:
  SoundKit(Platform& pc, AudioSink& sink);
  ~SoundKit();
  SoundKit(const SoundKit&) = delete;
  SoundKit& operator=(const SoundKit&) = delete;

  void SetDefaults() { settings_ = KitSettings{}; }
  int FileExists(const char* name, bool& exists) const;
  // The full-screen dialogue. 1 when the reader confirmed (the settings are
  // then in force), 0 when Esc cancelled it.
  int ConfigurationScreen();
  // Whole or not at all: a failed write leaves no file.
  int SaveConfiguration(const char* name) const;
  // Reads back what SaveConfiguration wrote. Settings that cannot be used
  // give way to the defaults with one line on standard error; so does a file
  // that cannot be read, or is no regular file. Returns 0.
  int LoadConfiguration(const char* name);
  // Shuts the kit down, puts the screen into text mode, prints the message
  // of the code and ends the program with exit code 0.
  [[noreturn]] void ErrorExit(int code);

  // The kit's own blocks, apart from the PC's conventional memory.
  int AllocateMemory(std::uint32_t size, std::uint8_t*& block);
  int FreeMemory(std::uint8_t* block);
  using FileHandle = int;
  static constexpr int kReadMode = 1;
  int OpenFile(const char* name, int mode, FileHandle& handle);
  // Reads buffer.size() bytes; a file that ends sooner is an error.
  int ReadFile(FileHandle handle, std::span<std::uint8_t> buffer);
  int CloseFile(FileHandle handle);

  // In the order they are asked: S3M first, MOD second.
  std::span<ModulePlayer* const> Players() { return players_; }

  // Opens the sound device. kDeviceFailed, with the reason in
  // DeviceProblem(), when the output cannot be opened; any other failure
  // takes the error exit.
  int Start();
  const std::string& DeviceProblem() const { return deviceProblem_; }
  // `reserved` stays empty.
  ModuleHandle LoadModule(const char* fileName, ModulePlayer& player, const void* reserved);
  void PlayModule(ModuleHandle module, int effectChannels);
  void StopModule(ModuleHandle module);
  void FreeModule(ModuleHandle module);
  void Close();

  // --- the platform's side
  // The program's clock moved: a sink that follows it mixes what is due.
  void ClockMoved();
  const KitSettings& Configuration() const { return settings_; }
  bool Started() const { return started_; }
  // Calls that change what is heard, with the clock at the call, in order:
  // "start", "load NAME", "play", "volume V", "stop", "free", "close".
  struct LoggedCall {
    std::uint64_t ms;
    std::string call;
  };
  void KeepLog() { logging_ = true; }
  const std::vector<LoggedCall>& Log() const { return log_; }

 private:
  friend class ModulePlayer;
  void PlayerVolume(const ModulePlayer& player, std::uint8_t volume);
  // Every call that changes what is heard comes through here first.
  void Calling(std::string call);
  bool Holds(ModuleHandle module) const;
  void TakeFromMixer();
  void ShutDown();
  [[noreturn]] void Fail(int code, const std::string& detail);
  [[noreturn]] void Exit(std::string_view prefix, int code, const std::string& detail);

  Platform& pc_;
  AudioSink& sink_;
  KitSettings settings_;
  ModulePlayer s3m_{*this, "Scream Tracker 3", &IsS3mHeader};
  ModulePlayer mod_{*this, "ProTracker", &IsModHeader};
  std::array<ModulePlayer*, 2> players_{&s3m_, &mod_};

  std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
  std::vector<std::optional<DosFile>> files_;

  bool started_ = false;
  bool deviceOpen_ = false;
  std::string deviceProblem_;
  int rate_ = 0;
  Mixer mixer_;
  std::vector<std::unique_ptr<KitModule>> modules_;
  ModuleHandle playing_ = nullptr;

  bool logging_ = false;
  std::vector<LoggedCall> log_;
};

// The PC's own kit, loaded over its sound output the first time it is asked for.
SoundKit& Kit(Platform& pc);

}  // namespace vmx::platform::sound
