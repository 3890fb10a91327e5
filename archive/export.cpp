#include "archive/export.h"

#include <array>

#include "archive/markup_walker.h"
#include "archive/page_reader.h"
#include "platform/platform.h"
#include "platform/whole_file.h"

namespace vmx::archive {

void ExtractStoredFile(Store& store, Name12 name) {
  UpperCaseName(name);
  const std::size_t index = FindEntry(store.directory, name);
  if (index == 0) return;
  platform::WholeFile out(std::string(store.directory[index].name.View()));
  ReadStoredFileInBlocks(store, index, [&](std::span<const std::uint8_t> block) { out.Write(block); });
  out.Finish();
  platform::TellWritten(std::string(store.directory[index].name.View()));
}

void ExportArticle(Store& store, const Name12& name) {
  const std::size_t index = FindEntry(store.directory, name);
  if (index == 0) return;
  platform::WholeFile out(std::string(name.View()));
  LoadFirstWindowOf(store, index);
  std::int32_t storedPos = 1;
  std::int32_t windowIndex = 1;
  const StoredCursor cursor{store, store.directory[index].size, storedPos, windowIndex};
  // The title line belongs to the header on the screen, not to the text.
  ReadTitle(cursor);

  const DosBuffer& text = store.transferBuffer;
  std::size_t used = 0;
  const auto keep = [&](std::uint8_t b) {
    text.bytes[used++] = b;
    if (used == kBufferBytes) {
      out.Write(text.bytes);
      used = 0;
    }
  };
  std::array<Name12, kMostPictures> pictures{};
  std::size_t pictureCount = 0;
  // The text keeps every byte but the markup: line ends and byte 26 as they stand.
  MarkupWalker walker(cursor, MarkupWalk::kArticle);
  for (const MarkupItem* item = &walker.Next(); item->kind != MarkupItemKind::kFileEnd; item = &walker.Next()) {
    if (item->kind == MarkupItemKind::kCharacter || item->kind == MarkupItemKind::kSkipped) {
      keep(item->byte);
    } else if (item->kind == MarkupItemKind::kLineEnd) {
      keep(kCarriageReturn);
      if (item->length == 2) keep(item->byte);
    } else if (item->kind == MarkupItemKind::kPicture && pictureCount < kMostPictures) {
      // Markers past the fiftieth are dropped from the text like the others,
      // but their pictures are not saved.
      pictures[pictureCount++] = item->name;
    }
  }
  out.Write(text.bytes.first(used));
  // The last picture of the article first.
  while (pictureCount > 0) ExtractStoredFile(store, pictures[--pictureCount]);
  out.Finish();
  platform::TellWritten(std::string(name.View()));
}

void ExportAllArticles(Store& store) {
  for (std::size_t i = 1; i <= store.directory.Count(); ++i) {
    const DirectoryEntry& e = store.directory[i];
    if (NameType(e.name) == "TXT" && !(e.name == kBookmarkPage)) ExportArticle(store, e.name);
  }
}

}  // namespace vmx::archive
