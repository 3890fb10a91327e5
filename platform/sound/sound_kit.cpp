/*
 * Keeps the sound kit's state and carries out its calls: the settings file, memory blocks, file
 * handles, and modules played through one mixer and one sink. The memory and file calls hand back
 * an error code, while the module calls end the program through Fail, which shuts the kit down and
 * throws. The working order is Start, LoadModule, PlayModule, and later StopModule, FreeModule and
 * Close. playing_ names the module the mixer reads, and the sink is locked around each change to
 * the mixer. Calls that alter the sound first bring the sink up to the platform's clock.
 */
#include "platform/sound/sound_kit.h"

#include <algorithm>
#include <filesystem>
#include <new>

#include "common/program_exit.h"
#include "platform/diagnostic.h"
#include "platform/platform.h"
#include "platform/sound/config_screen.h"
#include "platform/whole_file.h"

namespace vmx::platform::sound {

// What a module handle points to. The player is borrowed, not owned, and must outlive the module,
// because PlayModule asks it for the volume and PlayerVolume compares it.
class KitModule {
 public:
  KitModule(std::unique_ptr<Module> loaded, const ModulePlayer& by) : module(std::move(loaded)), player(&by) {}
  std::unique_ptr<Module> module;
  const ModulePlayer* player;
};

namespace {

constexpr std::string_view kErrorPrefix = "MIDAS Error: ";
constexpr std::string_view kCloseErrorPrefix = "FATAL MIDAS uninitialization failure: ";

// Low byte first, whatever the host's own order: 44100 is 0xAC44 and is stored as 44 AC.
void Put16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}

std::string FileProblem(const char* name, int error) { return std::string(name) + ": " + FileErrorText(error); }

// Reads two bytes without a bounds check, so the caller must have checked the length first.
std::uint16_t Get16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// One sample size and one channel layout.
bool UsableMode(std::uint16_t mode) {
  // Each pair of bits is masked out and must equal exactly one of its two flags, so a mode with
  // both sizes set, or neither, is refused. The last test refuses bits outside the four flags.
  const std::uint16_t size = mode & (kMode8Bit | kMode16Bit), layout = mode & (kModeMono | kModeStereo);
  return (size == kMode8Bit || size == kMode16Bit) && (layout == kModeMono || layout == kModeStereo) &&
         (mode & ~(kMode8Bit | kMode16Bit | kModeMono | kModeStereo)) == 0;
}

void AddProblem(std::string& problem, const std::string& what) { problem += (problem.empty() ? "" : ", ") + what; }

}  // namespace

std::string_view KitErrorMessage(int code) {
  switch (code) {
    case kOk:
      return "OK";
    case kOutOfMemory:
      return "Not enough memory";
    case kInvalidBlock:
      return "Invalid memory block";
    case kFileNotFound:
      return "Unable to open file";
    case kFileRead:
      return "Unable to read file";
    case kFileWrite:
      return "Unable to write file";
    case kEndOfFile:
      return "Unexpected end of file";
    case kInvalidHandle:
      return "Invalid file handle";
    case kInvalidModule:
      return "Invalid module file";
    case kModuleTooLarge:
      return "Module file too large";
    case kDeviceFailed:
      return "Sound device failure";
    case kNotStarted:
      return "Sound system not started";
    case kAlreadyStarted:
      return "Sound system already started";
    case kInvalidArgument:
      return "Invalid function argument";
    default:
      return "Undefined error";
  }
}

// Seven 16-bit words at offsets 0 to 12, in the order SettingsFromFile reads them. A negative
// device number is stored in two's complement, so -1 would become FF FF.
std::array<std::uint8_t, kSettingsFileBytes> SettingsFileImage(const KitSettings& s) {
  std::array<std::uint8_t, kSettingsFileBytes> bytes{};
  const std::uint16_t values[] = {
      static_cast<std::uint16_t>(s.device), s.cardType, s.port, s.irq, s.dma, s.mixingRate, s.outputMode};
  for (std::size_t i = 0; i < std::size(values); ++i) Put16(&bytes[i * 2], values[i]);
  return bytes;
}

// A file of the wrong length is dropped whole, but in one of the right length only the bad fields
// go back to their defaults. `problem` collects what was wrong, separated by commas, and stays
// empty when all was usable.
KitSettings SettingsFromFile(std::span<const std::uint8_t> bytes, std::size_t outputs, std::string& problem) {
  KitSettings s;
  problem.clear();
  if (bytes.size() != kSettingsFileBytes) {
    problem = std::to_string(bytes.size()) + " bytes instead of " + std::to_string(kSettingsFileBytes);
    return s;
  }
  s.device = static_cast<std::int16_t>(Get16(bytes, 0));
  s.cardType = Get16(bytes, 2);
  s.port = Get16(bytes, 4);
  s.irq = Get16(bytes, 6);
  s.dma = Get16(bytes, 8);
  s.mixingRate = Get16(bytes, 10);
  s.outputMode = Get16(bytes, 12);
  const KitSettings defaults;
  // Negative numbers are raised to 0 before the unsigned comparison, where they would otherwise
  // look huge. With two outputs, device 2 passes and device 3 does not.
  if (s.device < kDetectDevice || static_cast<std::size_t>(std::max<int>(s.device, 0)) > outputs) {
    AddProblem(problem, "output " + std::to_string(s.device) + " is not there");
    s.device = defaults.device;
    // The card type goes back with the device, so that the two still describe the same choice.
    s.cardType = defaults.cardType;
  }
  if (s.mixingRate < kLowestRate || s.mixingRate > kHighestRate) {
    AddProblem(problem, "a rate of " + std::to_string(s.mixingRate) + " Hz");
    s.mixingRate = defaults.mixingRate;
  }
  if (!UsableMode(s.outputMode)) {
    AddProblem(problem, "output mode " + std::to_string(s.outputMode));
    s.outputMode = defaults.outputMode;
  }
  return s;
}

// --- players

int ModulePlayer::Identify(std::span<const std::uint8_t> header, bool& recognised) const {
  if (header.size() < kProbeBytes) return kInvalidArgument;
  recognised = recognises_(header);
  return kOk;
}

int ModulePlayer::SetMasterVolume(std::uint8_t volume) {
  if (volume > kFullLevel) return kInvalidArgument;
  // Kept even when this player has nothing playing, since PlayModule takes the player's volume
  // when it attaches a module.
  volume_ = volume;
  kit_.PlayerVolume(*this, volume);
  return kOk;
}

// --- kit

SoundKit::SoundKit(Platform& pc, AudioSink& sink) : pc_(pc), sink_(sink) {}

SoundKit::~SoundKit() {
  // The last of the run goes into a sink that follows the clock; a device
  // stops pulling frames before the modules it mixes go.
  try {
    // Can throw ProgramExit, which must not leave a destructor.
    ClockMoved();
  } catch (const ProgramExit&) {
    // A WAV file that can no longer be written keeps what it has.
  }
  ShutDown();
}

// A file that is not there is no error: the result is kOk with `exists` false. kFileRead means the
// question itself could not be answered.
int SoundKit::FileExists(const char* name, bool& exists) const {
  std::error_code error;
  exists = std::filesystem::exists(name, error);
  return error ? kFileRead : kOk;
}

// Returns 1 for accepted and 0 for cancelled, not an error code. The default output is tried only
// when the host names none.
int SoundKit::ConfigurationScreen() {
  KitSettings chosen = settings_;
  const std::vector<std::string> outputs = sink_.DeviceNames();
  // A host that names no output and cannot open its default one offers "No sound" first.
  const bool silentHost = outputs.empty() && !sink_.DefaultOpens();
  if (!RunConfigurationScreen(pc_, outputs, silentHost, chosen)) return 0;
  settings_ = chosen;
  return 1;
}

int SoundKit::SaveConfiguration(const char* name) const {
  const auto bytes = SettingsFileImage(settings_);
  // A file that could not be written whole is not there, so the next run asks again.
  try {
    WholeFile out(name);
    out.Write(bytes);
    out.Finish();
  } catch (const ProgramExit&) {
    return kFileWrite;
  }
  return kOk;
}

// Returns kOk even when the file is missing or unusable; the trouble is only reported through
// Diagnose, and the settings are defaults where the file gave nothing usable.
int SoundKit::LoadConfiguration(const char* name) {
  std::string problem;
  int error = 0;
  if (std::optional<DosFile> file = DosFile::Open(name, DosFile::Access::kRead, &error)) {
    // One byte more than a settings file holds is enough to tell a longer one.
    std::vector<std::uint8_t> bytes(kSettingsFileBytes + 1);
    try {
      // Cut to what was really read, so that the length check in SettingsFromFile sees a short
      // file as short and a longer one as one byte too many.
      bytes.resize(file->Read(bytes));
      settings_ = SettingsFromFile(bytes, sink_.DeviceNames().size(), problem);
    } catch (const ProgramExit&) {
      settings_ = KitSettings{};
      problem = "cannot be read";
    }
  } else {
    settings_ = KitSettings{};
    problem = FileErrorText(error);
  }
  if (!problem.empty()) Diagnose(std::string(name) + ": " + problem + "; playing on the default output");
  return kOk;
}

void SoundKit::ErrorExit(int code) { Exit(kErrorPrefix, code, {}); }

// The block comes zeroed and belongs to the kit, which frees it in FreeMemory or at shutdown. Its
// address holds while blocks_ grows, because only the owning pointers move.
int SoundKit::AllocateMemory(std::uint32_t size, std::uint8_t*& block) {
  std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[size]());
  if (!bytes) return kOutOfMemory;
  block = bytes.get();
  blocks_.push_back(std::move(bytes));
  return kOk;
}

// Looked up by address, so null, a block already freed or a pointer into the middle of one gives
// kInvalidBlock.
int SoundKit::FreeMemory(std::uint8_t* block) {
  const auto it = std::find_if(blocks_.begin(), blocks_.end(), [&](const auto& b) { return b.get() == block; });
  if (it == blocks_.end()) return kInvalidBlock;
  blocks_.erase(it);
  return kOk;
}

int SoundKit::OpenFile(const char* name, int mode, FileHandle& handle) {
  if (mode != kReadMode) return kInvalidArgument;
  std::optional<DosFile> file = DosFile::Open(name, DosFile::Access::kRead);
  if (!file) return kFileNotFound;
  // A handle is an index into files_, so closed slots are emptied rather than erased and the other
  // handles keep their numbers. With 0, 1 and 2 open, closing 1 makes the next file handle 1.
  auto free = std::find_if(files_.begin(), files_.end(), [](const auto& f) { return !f.has_value(); });
  if (free == files_.end()) free = files_.insert(files_.end(), std::nullopt);
  *free = std::move(file);
  handle = static_cast<FileHandle>(free - files_.begin());
  return kOk;
}

int SoundKit::ReadFile(FileHandle handle, std::span<std::uint8_t> buffer) {
  if (handle < 0 || static_cast<std::size_t>(handle) >= files_.size() || !files_[handle]) return kInvalidHandle;
  // A short read gives kEndOfFile, with the bytes that were there already in the buffer.
  return files_[handle]->Read(buffer) == buffer.size() ? kOk : kEndOfFile;
}

int SoundKit::CloseFile(FileHandle handle) {
  if (handle < 0 || static_cast<std::size_t>(handle) >= files_.size() || !files_[handle]) return kInvalidHandle;
  files_[handle]->Close();
  files_[handle].reset();
  return kOk;
}

int SoundKit::Start() {
  Calling("start");
  if (started_) Fail(kAlreadyStarted, {});
  for (ModulePlayer* player : players_) player->ResetVolume();
  // Without a device this rate stands, so modules can still be started; with one, the rate the
  // sink returns replaces it.
  rate_ = settings_.mixingRate;
  if (settings_.device != kNoSoundDevice) {
    // The sink counts outputs from 0 and takes -1 for the default one, so device 3 in the settings
    // is asked for as 2.
    const DeviceRequest request{settings_.device == kDetectDevice ? -1 : settings_.device - 1, settings_.mixingRate,
                                (settings_.outputMode & kMode16Bit) != 0, (settings_.outputMode & kModeStereo) != 0};
    deviceProblem_.clear();
    rate_ = sink_.Open(request, mixer_, &deviceProblem_);
    // The kit stays unstarted here, with the reason left in deviceProblem_.
    if (rate_ == 0) return kDeviceFailed;
    deviceOpen_ = true;
  }
  started_ = true;
  return kOk;
}

ModuleHandle SoundKit::LoadModule(const char* fileName, ModulePlayer& player, const void* reserved) {
  Calling(std::string("load ") + fileName);
  if (!started_) Fail(kNotStarted, {});
  if (reserved != nullptr) Fail(kInvalidArgument, {});
  // Read and tested here, away from the mixing; only "play" hands it over.
  int error = 0;
  std::optional<DosFile> file = DosFile::Open(fileName, DosFile::Access::kRead, &error);
  if (!file) Fail(kFileNotFound, FileProblem(fileName, error));
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (file->Size() > kMaxModuleBytes) Fail(kModuleTooLarge, std::string(fileName) + ": larger than a module can be");
  std::vector<std::uint8_t> image(file->Size());
  if (file->Read(image) != image.size()) Fail(kEndOfFile, {});
  std::string reason;
  std::unique_ptr<Module> module = Module::Load(std::move(image), &reason);
  if (!module) Fail(kInvalidModule, std::string(fileName) + ": " + reason);
  modules_.push_back(std::make_unique<KitModule>(std::move(module), player));
  // The handle stays good while modules_ grows, since each module has its own allocation; it ends
  // with FreeModule or ShutDown.
  return modules_.back().get();
}

void SoundKit::PlayModule(ModuleHandle module, int effectChannels) {
  Calling("play");
  if (!Holds(module) || effectChannels != 0) Fail(kInvalidArgument, {});
  if (!started_) Fail(kNotStarted, {});
  // The old module leaves the mixer first, because the new one may be the same module, and Start
  // resets its player outside the sink's lock.
  TakeFromMixer();
  if (!module->module->Start(rate_)) Fail(kDeviceFailed, "cannot mix at " + std::to_string(rate_) + " Hz");
  sink_.Lock();
  mixer_.Attach(*module->module, rate_, module->player->MasterVolume());
  sink_.Unlock();
  playing_ = module;
}

void SoundKit::StopModule(ModuleHandle module) {
  Calling("stop");
  if (!Holds(module)) Fail(kInvalidArgument, {});
  if (playing_ == module) TakeFromMixer();
}

void SoundKit::FreeModule(ModuleHandle module) {
  Calling("free");
  if (!Holds(module)) Fail(kInvalidArgument, {});
  // Must come before the erase, or the mixer would go on reading a module that is gone.
  if (playing_ == module) TakeFromMixer();
  std::erase_if(modules_, [&](const auto& m) { return m.get() == module; });
}

// Ends the output only: loaded modules, open files and memory blocks remain. Calling it on a kit
// that is not started does nothing beyond moving the clock.
void SoundKit::Close() {
  Calling("close");
  if (!started_) return;
  TakeFromMixer();
  started_ = false;
  if (!deviceOpen_) return;
  // Cleared before the sink is closed, because a failure goes through Exit to ShutDown, which
  // would otherwise close the sink a second time.
  deviceOpen_ = false;
  std::string reason;
  if (!sink_.Close(&reason)) Exit(kCloseErrorPrefix, kDeviceFailed, reason);
}

void SoundKit::ClockMoved() { sink_.ClockAt(pc_.NowMs()); }

// --- inside

void SoundKit::PlayerVolume(const ModulePlayer& player, std::uint8_t volume) {
  Calling("volume " + std::to_string(volume));
  // Only the player of the module being heard may move the mixer's level.
  if (playing_ == nullptr || playing_->player != &player) return;
  sink_.Lock();
  mixer_.SetLevel(volume);
  sink_.Unlock();
}

void SoundKit::Calling(std::string call) {
  // What was due before the call is mixed as things were.
  ClockMoved();
  // The entry is made before the call's arguments are checked, so refused calls are in the log
  // too.
  if (logging_) log_.push_back({pc_.NowMs(), std::move(call)});
}

// Compares addresses without following the handle, so a null or freed one can be refused.
bool SoundKit::Holds(ModuleHandle module) const {
  return std::any_of(modules_.begin(), modules_.end(), [&](const auto& m) { return m.get() == module; });
}

void SoundKit::TakeFromMixer() {
  if (playing_ == nullptr) return;
  sink_.Lock();
  mixer_.Detach();
  sink_.Unlock();
  playing_ = nullptr;
}

// May run twice, from Exit and again from the destructor; the flags and emptied lists make the
// second run harmless. The sink is closed before the modules go.
void SoundKit::ShutDown() {
  TakeFromMixer();
  if (deviceOpen_) {
    deviceOpen_ = false;
    std::string ignored;
    sink_.Close(&ignored);
  }
  started_ = false;
  modules_.clear();
  files_.clear();
  blocks_.clear();
}

void SoundKit::Fail(int code, const std::string& detail) { Exit(kErrorPrefix, code, detail); }

// Does not return. The sound is shut down and text mode set before the message is written, so that
// it lands on a text screen; the detail travels in the exception instead.
void SoundKit::Exit(std::string_view prefix, int code, const std::string& detail) {
  ShutDown();
  pc_.BiosSetVideoMode(kBiosTextMode);
  std::string line(prefix);
  line += KitErrorMessage(code);
  pc_.ConsoleWrite({reinterpret_cast<const std::uint8_t*>(line.data()), line.size()});
  pc_.ConsoleEndLine();
  throw ProgramExit{kExitNormal, detail};
}

// Creates the kit on first use and finds it again afterwards. The reference is taken before the
// pointer is moved, as the platform owns the kit from then on.
SoundKit& Kit(Platform& pc) {
  if (auto* kit = dynamic_cast<SoundKit*>(pc.Resident())) return *kit;
  auto kit = std::make_unique<SoundKit>(pc, pc.Audio());
  SoundKit& loaded = *kit;
  pc.LoadResident(std::move(kit));
  return loaded;
}

}  // namespace vmx::platform::sound
