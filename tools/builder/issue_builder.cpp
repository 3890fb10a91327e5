#include "tools/builder/issue_builder.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "graphics/buttons.h"
#include "tools/builder/build_error.h"
#include "tools/builder/page_source.h"
#include "tools/builder/pcx_encoder.h"
#include "tools/builder/zip_maker.h"

namespace vmx::tools {
namespace {

constexpr std::uint32_t kBookmarkSlot = 10000;
constexpr std::uint32_t kLongestBookmarkPage = 1177;
constexpr std::size_t kIssueEntries = 57;
// The reader asks extended memory for the archive's size in KB and 512 KB of
// room more, in one 16-bit register: a larger archive would wrap round to a
// small request.
constexpr std::uint64_t kLargestArchiveKb = 0xFFFF - 512;
constexpr std::uint64_t kLargestArchive = kLargestArchiveKb * 1024;
// A character of a page's source is at most three bytes of UTF-8 and is
// stored as one byte, so a longer source cannot fit.
constexpr std::uint64_t kLongestPageSource = 3 * kLargestArchive;
constexpr const char* kEightDotThree =
    "a stored name is an 8.3 name: 1 to 8 capitals, digits or _ - !, a dot and a three-character extension";
constexpr const char* kGeneralRules =
    " (that is the sample issue's composition: an issue of your own builds with -DVELMORAX_ISSUE_RULES=general,"
    " or the builder's --rules general)";
// The files the reader opens by name, whatever issue it carries.
constexpr const char* kRequiredNames[] = {archive::kMenuPage,    archive::kHelpPage,   archive::kBookmarkPage,
                                          archive::kSearchPage,  archive::kBackground, archive::kExitBox,
                                          archive::kTitlePicture};

std::string LargestArchive() {
  return "an archive can be at most " + std::to_string(kLargestArchiveKb) + " KB (" + std::to_string(kLargestArchive) +
         " bytes): the reader asks extended memory for its size and 512 KB more, in 16 bits";
}

// Said of the entry with which the archive reaches `end`, past the largest.
std::string ArchiveTooLong(std::uint64_t end) {
  return "the archive would be " + std::to_string((end + 1023) / 1024) + " KB long with it; " + LargestArchive();
}

// A source longer than `longest` is refused before it is read: no archive can hold what it makes.
std::string ReadText(const std::string& path, std::uint64_t longest) {
  std::error_code error;
  if (const std::uintmax_t bytes = std::filesystem::file_size(path, error); !error && bytes > longest) {
    throw BuildError(path + ": the file has " + std::to_string(bytes) + " bytes; " + LargestArchive());
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw BuildError(path + ": cannot read");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

template <typename T>
T Number(std::string_view text, const std::string& where) {
  T value{};
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) {
    throw BuildError(where + ": '" + std::string(text) + "' is not a number that fits");
  }
  return value;
}

std::string Type(const std::string& name) { return name.size() >= 3 ? name.substr(name.size() - 3) : name; }

bool EightDotThree(const std::string& name) {
  const std::size_t dot = name.find('.');
  return dot != std::string::npos && dot >= 1 && dot <= 8 && name.size() - dot - 1 == 3 &&
         name.find('.', dot + 1) == std::string::npos && std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '!' || c == '.';
         });
}

std::string Place(const ManifestEntry& entry) { return entry.name + " (line " + std::to_string(entry.line) + ")"; }

}  // namespace

namespace {

// The pages the reader writes itself count no pages of their own.
bool WrittenByTheReader(const std::string& name) {
  return name == archive::kBookmarkPage || name == archive::kSearchPage;
}

ManifestEntry ParseEntry(const std::string& line, const std::string& where) {
  std::istringstream words(line);
  ManifestEntry e;
  std::string kind;
  words >> e.name;
  if (!(words >> kind >> e.source)) throw BuildError(where + ": an entry is NAME KIND SOURCE [size=N] [pages=N]");
  if (!EightDotThree(e.name)) throw BuildError(where + ": " + e.name + ": " + kEightDotThree);
  if (kind == "page")
    e.kind = SourceKind::kPage;
  else if (kind == "picture")
    e.kind = SourceKind::kPicture;
  else if (kind == "zip")
    e.kind = SourceKind::kZip;
  else if (kind == "raw")
    e.kind = SourceKind::kRaw;
  else
    throw BuildError(where + ": unknown kind '" + kind + "' (page, picture, zip or raw)");
  for (std::string option; words >> option;) {
    if (option.starts_with("size="))
      e.size = Number<std::uint32_t>(std::string_view(option).substr(5), where);
    else if (option.starts_with("end="))
      e.end = Number<std::uint32_t>(std::string_view(option).substr(4), where);
    else if (option.starts_with("pages="))
      e.pageCount = Number<std::uint16_t>(std::string_view(option).substr(6), where);
    else if (option.find('=') == std::string::npos)
      throw BuildError(where + ": a file name with a space: '" + e.source + " " + option +
                       "'; the source's name ends at its first space: rename the file without spaces");
    else
      throw BuildError(where + ": unknown option '" + option + "' (size=, end= or pages=)");
  }
  if (e.size && e.end) throw BuildError(where + ": an entry has a size or an end, not both");
  if (!e.pageCount && WrittenByTheReader(e.name)) e.pageCount = 0;
  return e;
}

}  // namespace

// Every wrong line is named, not only the first.
std::vector<ManifestEntry> ParseManifest(const std::string& text, const std::string& origin) {
  std::vector<ManifestEntry> entries;
  std::vector<std::string> refusals;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.starts_with("@")) continue;
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    try {
      entries.push_back(ParseEntry(line, origin + ":" + std::to_string(number)));
      entries.back().line = number;
    } catch (const BuildError& e) {
      refusals.emplace_back(e.what());
    }
  }
  ThrowAll(refusals);
  return entries;
}

StoredFile MakeStoredFile(const ManifestEntry& entry, const std::string& baseFolder) {
  const std::string path = (std::filesystem::path(baseFolder) / entry.source).string();
  StoredFile file;
  file.name = entry.name;
  try {
    switch (entry.kind) {
      case SourceKind::kPage: {
        StoredPage page = PageFromSource(ReadText(path, kLongestPageSource), entry.source);
        file.pageCount = PageCountFor(page.bodyLines);
        if (entry.size) {
          if (page.bytes.size() > *entry.size) {
            throw BuildError("the page has " + std::to_string(page.bytes.size()) + " bytes, more than its size of " +
                             std::to_string(*entry.size) + ": give it size=" + std::to_string(page.bytes.size()) +
                             " or more, or shorten it");
          }
          // The layout skips the end-of-file byte, so padding shows nothing.
          page.bytes.resize(*entry.size, kEndOfFile);
        }
        file.bytes = std::move(page.bytes);
        break;
      }
      case SourceKind::kPicture: {
        auto solid = SolidImage(entry.source);
        file.bytes = EncodePcx(solid ? *solid : ReadIndexedPng(path), entry.size);
        break;
      }
      case SourceKind::kZip:
        file.bytes = ZipFolder(path, entry.size);
        break;
      case SourceKind::kRaw: {
        const std::string text = ReadText(path, kLargestArchive);
        file.bytes.assign(text.begin(), text.end());
        if (entry.size && file.bytes.size() != *entry.size) {
          throw BuildError("the file has " + std::to_string(file.bytes.size()) + " bytes, not " +
                           std::to_string(*entry.size) + ": give it size=" + std::to_string(file.bytes.size()));
        }
        break;
      }
    }
  } catch (const BuildError& e) {
    // A source may be refused at several places, a line each.
    std::vector<std::string> refusals;
    std::istringstream lines(e.what());
    for (std::string line; std::getline(lines, line);) refusals.push_back(Place(entry) + ": " + line);
    ThrowAll(refusals);
  }
  if (entry.pageCount) file.pageCount = *entry.pageCount;
  return file;
}

std::vector<StoredFile> MakeStoredFiles(std::vector<ManifestEntry> entries, const std::string& baseFolder) {
  const auto checkEnd = [](const ManifestEntry& entry, std::uint64_t end) {
    if (end > kLargestArchive) throw BuildError(Place(entry) + ": " + ArchiveTooLong(end));
  };
  std::vector<StoredFile> files;
  std::vector<std::string> refusals;
  std::uint64_t offset = 0;
  for (ManifestEntry& entry : entries) {
    // Each file that cannot be made is named, and the rest are still made.
    try {
      if (entry.end) {
        if (*entry.end < offset) {
          throw BuildError(Place(entry) + ": it starts at " + std::to_string(offset) + ", after its end of " +
                           std::to_string(*entry.end));
        }
        entry.size = static_cast<std::uint32_t>(*entry.end - offset);
      }
      // A size asked for is checked before the file is made to it.
      if (entry.size) checkEnd(entry, offset + *entry.size);
      files.push_back(MakeStoredFile(entry, baseFolder));
      offset += files.back().bytes.size();
      checkEnd(entry, offset);
    } catch (const BuildError& e) {
      refusals.emplace_back(e.what());
    }
  }
  ThrowAll(refusals);
  return files;
}

BuiltIssue Assemble(const std::vector<StoredFile>& files, Rules rules) {
  BuiltIssue issue;
  for (const StoredFile& f : files) {
    archive::DirectoryEntry e;
    if (f.name.size() > Name12::kMax) throw BuildError(f.name + ": " + kEightDotThree);
    e.name = Name12(f.name);
    e.offset = static_cast<std::uint32_t>(issue.archive.size());
    e.size = static_cast<std::uint32_t>(f.bytes.size());
    e.pageCount = f.pageCount;
    issue.directory.entries.push_back(e);
    issue.archive.insert(issue.archive.end(), f.bytes.begin(), f.bytes.end());
  }
  CheckDirectory(issue.directory, rules);
  return issue;
}

void CheckDirectory(const archive::ArchiveDirectory& directory, Rules rules) {
  std::set<std::string> seen;
  std::uint64_t expectedOffset = 0;
  for (std::size_t i = 1; i <= directory.Count(); ++i) {
    const archive::DirectoryEntry& e = directory[i];
    const std::string name(e.name.View());
    const auto fail = [&](const std::string& rule) {
      throw BuildError("entry " + std::to_string(i) + " " + name + ": " + rule);
    };
    if (!EightDotThree(name)) fail(kEightDotThree);
    if (!seen.insert(name).second) fail("the name is used twice");
    if (e.offset != expectedOffset) fail("does not start where the entry before it ends");
    expectedOffset += e.size;
    if (expectedOffset > kLargestArchive) fail(ArchiveTooLong(expectedOffset));
    if (Type(name) != "TXT" && e.pageCount != 0) fail("only pages have a page count");
    if (name == archive::kSearchPage && i != directory.Count())
      fail(std::string(archive::kSearchPage) + " must be the last entry");
    if (name == archive::kBookmarkPage && e.size < kLongestBookmarkPage) {
      fail(
          "the bookmark page is written into its slot, which must hold the longest one (1177 bytes): give it"
          " size=10000 in the manifest");
    }
    if (name == archive::kBookmarkPage && rules == Rules::kIssue && e.size != kBookmarkSlot) {
      fail(std::string(archive::kBookmarkPage) + " must own a slot of 10000 bytes: give it size=10000 in the manifest");
    }
  }
  if (rules == Rules::kArchive) return;

  const auto need = [&](const std::string& name, const std::string& what) {
    if (archive::FindEntry(directory, Name12(name)) == 0) throw BuildError("issue: the reader needs " + what + name);
  };
  for (const char* name : kRequiredNames) need(name, "");
  for (const graphics::ButtonLooks& button : graphics::kButtons) {
    for (const std::string_view picture : {button.pressed.picture, button.released.picture}) {
      need(std::string(picture), "the button picture ");
    }
  }
  if (rules == Rules::kGeneral) return;

  const auto require = [&](bool ok, const std::string& rule) {
    if (!ok) throw BuildError("issue: " + rule + kGeneralRules);
  };
  require(directory.Count() == kIssueEntries, "the issue has 57 entries, not " + std::to_string(directory.Count()));
  std::size_t txt = 0, pcx = 0, zip = 0;
  for (const auto& e : directory.entries) {
    const std::string type = Type(std::string(e.name.View()));
    txt += type == "TXT";
    pcx += type == "PCX";
    zip += type == "ZIP";
  }
  require(txt == 20 && pcx == 31 && zip == 6, "the issue has 20 pages, 31 pictures and 6 attachments, not " +
                                                  std::to_string(txt) + ", " + std::to_string(pcx) + " and " +
                                                  std::to_string(zip));
  require(directory[1].name == archive::kMenuPage, std::string("the first entry is ") + archive::kMenuPage);
}

std::vector<std::uint8_t> ScrambledArchive(const BuiltIssue& issue, std::uint16_t baseOffset, std::uint8_t key) {
  // Bytes in front of the first stored file belong to no entry.
  std::vector<std::uint8_t> out(baseOffset, 0);
  out.insert(out.end(), issue.archive.begin(), issue.archive.end());
  for (std::size_t i = baseOffset; i < out.size(); ++i) out[i] ^= key;
  return out;
}

std::string DirectorySource(const BuiltIssue& issue, const std::string& origin) {
  const archive::ArchiveDirectory& directory = issue.directory;
  std::ostringstream out;
  out << "// Made by the issue builder from " << origin << ". Do not edit: edit the manifest.\n"
      << "#include \"archive/issue_directory.h\"\n\n"
      << "namespace vmx::archive {\n\n"
      << "const ArchiveDirectory& IssueDirectory() {\n"
      << "  static const ArchiveDirectory directory{{\n";
  for (const auto& e : directory.entries) {
    out << "      {Name12(\"" << e.name.View() << "\"), " << e.offset << ", " << e.size << ", " << e.pageCount
        << "},\n";
  }
  out << "  }};\n  return directory;\n}\n\n"
      << "std::span<const std::uint32_t> IssueChecksums() {\n"
      << "  static const std::uint32_t checksums[] = {\n";
  for (const auto& e : directory.entries) {
    const std::uint8_t* start = issue.archive.data() + e.offset;
    out << "      0x" << std::hex << crc32(0, start, e.size) << std::dec << "u,\n";
  }
  out << "  };\n  return checksums;\n}\n\n}  // namespace vmx::archive\n";
  return out.str();
}

}  // namespace vmx::tools
