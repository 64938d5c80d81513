/*
 * Builds LMA archives either from a folder on disk or from items held in memory. Both paths first
 * assemble a tree of Node values, sorted by name for disk input, and hand it to Writer. Writer
 * lays out folders breadth first and streams each file's data right after the header space. It
 * then appends the name, file and directory tables and writes the header at position 0 last. Every
 * byte passes through Emit, which keys it by its absolute archive position before a Sink stores it
 * in a file or a vector. PackFolder deletes the partial archive on any error.
 */
#include "tools/lmarc/archive_writer.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>

#include "core/text.h"
#include "file/archive.h"
#include "platform/directory.h"
#include "platform/file.h"

namespace lmarc {

namespace {

using LmLib::kArchiveKeySize;

// One folder or file of the tree being packed. A file's bytes come from memory when memory is set,
// otherwise from diskPath; children owns its nodes.
struct Node {
  std::string name;
  bool folder = false;
  std::string diskPath;                          // files from the disk
  const std::vector<uint8_t>* memory = nullptr;  // files built in memory
  uint64_t size = 0;
  uint64_t created = 0;
  uint64_t lastWritten = 0;
  std::vector<std::unique_ptr<Node>> children;
};

// Where the archive bytes go; keying is applied by position on the way.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual bool Write(uint64_t position, const uint8_t* data, size_t size) = 0;
};

class MemorySink : public Sink {
 public:
  explicit MemorySink(std::vector<uint8_t>* out) : out_(out) {}
  // Writes can land before the current end: the body starts after headerSize_ bytes that resize
  // zero-fills, and the header is written over them last.
  bool Write(uint64_t position, const uint8_t* data, size_t size) override {
    if (out_->size() < position + size) out_->resize(position + size);
    memcpy(out_->data() + position, data, size);
    return true;
  }

 private:
  std::vector<uint8_t>* out_;
};

class FileSink : public Sink {
 public:
  explicit FileSink(LmLib::PlatformFile file) : file_(file) {}
  // Seeks to each absolute position first, since the header goes back to offset 0 after everything
  // else has been written.
  bool Write(uint64_t position, const uint8_t* data, size_t size) override {
    if (LmLib::PlatformFileSeek(file_, static_cast<int64_t>(position), 0) < 0) return false;
    return LmLib::PlatformFileWrite(file_, data, static_cast<uint32_t>(size)) ==
           static_cast<int64_t>(size);
  }

 private:
  LmLib::PlatformFile file_;
};

// Little-endian stores into a vector already sized to hold them; e.g. Put32 of 0x12345678 writes
// the bytes 78 56 34 12.
void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = static_cast<uint8_t>(x);
  v[at + 1] = static_cast<uint8_t>(x >> 8);
}
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}
void Put64(std::vector<uint8_t>& v, size_t at, uint64_t x) {
  Put32(v, at, static_cast<uint32_t>(x));
  Put32(v, at + 4, static_cast<uint32_t>(x >> 32));
}

class Writer {
 public:
  // Derives the key from the option text and picks the name character set only for version 4 and
  // later; older versions use set 0.
  Writer(const PackOptions& options, Sink* sink, PackStats* stats)
      : options_(options), sink_(sink), stats_(stats) {
    LmLib::ArchiveDeriveKey(options.key.c_str(), key_);
    charSet_ = options.version >= 4 ? LmLib::ArchiveCharSetOf(options.codePage) : 0;
  }

  // Version 4 and up has a 28-byte header with room for the code page, and version 2 and up has
  // 44-byte entries with room for the compressed size. position_ starts after the header, which
  // Finish writes last.
  std::string Write(const Node& root, uint64_t totalFiles) {
    totalFiles_ = totalFiles;
    headerSize_ = options_.version >= 4 ? 28 : 24;
    position_ = headerSize_;
    entrySize_ = options_.version >= 2 ? 44 : 40;
    std::string error = LayOut(root);
    if (!error.empty()) return error;
    return Finish();
  }

 private:
  // A folder waiting to be laid out, with its own directory offset and its parent's.
  struct Pending {
    const Node* node;
    uint32_t dirOffset;
    uint32_t parentOffset;
  };

  // Keys a copy at position_, so the caller's data stays untouched, then writes it and advances
  // position_. Because keying depends on the absolute position, every block must be emitted at the
  // offset where it finally sits.
  bool Emit(const uint8_t* data, size_t size) {
    if (size == 0) return true;
    std::vector<uint8_t> keyed(data, data + size);
    LmLib::ArchiveApplyKey(static_cast<uint32_t>(size), keyed.data(),
                           static_cast<uint32_t>(position_), key_);
    if (!sink_->Write(position_, keyed.data(), size)) return false;
    position_ += size;
    return true;
  }

  // Appends a name record: units (length/4), checksum, the normalized name of length bytes, then
  // the original name zero-padded to another length bytes. Normalization must consume every byte
  // of the name. If it yields length 8 for a five-byte name, the record is 20 bytes: 4 + 8 + 5 + 3
  // zeros. The record's offset in the name table is returned through offset.
  std::string AddName(const std::string& name, uint32_t* offset) {
    uint8_t upper[1024];
    uint32_t length = 0, consumed = 0;
    const int checksum = LmLib::ArchiveNormalizeName(name.c_str(), upper, sizeof(upper), charSet_,
                                                     &length, &consumed);
    if (checksum < 0 || consumed != name.size()) {
      return "name cannot be stored (too long or holds a separator): " + name;
    }
    *offset = static_cast<uint32_t>(names_.size());
    const size_t at = names_.size();
    names_.resize(at + 4 + 2 * length, 0);
    Put16(names_, at, length / 4);
    Put16(names_, at + 2, static_cast<uint32_t>(checksum));
    memcpy(&names_[at + 4], upper, length);
    memcpy(&names_[at + 4 + length], name.data(), name.size());
    return "";
  }

  // Memory items are copied as they are, while disk files are read whole in one call and limited
  // to 0x7FFFFFFF bytes, the same limit the archive offsets keep.
  std::string ReadSource(const Node& node, std::vector<uint8_t>* data) {
    if (node.memory != nullptr) {
      *data = *node.memory;
      return "";
    }
    LmLib::PlatformFile file = LmLib::PlatformFileOpen(node.diskPath.c_str(), LmLib::kFileRead);
    if (file == nullptr) return "cannot open " + node.diskPath;
    const int64_t size = LmLib::PlatformFileSize(file);
    if (size < 0 || size > 0x7FFFFFFF) {
      LmLib::PlatformFileClose(file);
      return "file too large for an archive (2 GiB at most): " + node.diskPath;
    }
    data->resize(static_cast<size_t>(size));
    const int64_t got =
        size ? LmLib::PlatformFileRead(file, data->data(), static_cast<uint32_t>(size)) : 0;
    LmLib::PlatformFileClose(file);
    if (got != size) return "cannot read " + node.diskPath;
    return "";
  }

  // Writes the file's data at position_ and fills its entry with the data position (counted from
  // the end of the header), the size and, from version 2, the compressed size. Compression is
  // tried only from version 2 and kept only when strictly smaller. For example, 1000 bytes that
  // compress to 1000 are stored raw and marked kArchiveStored.
  std::string StoreFile(const Node& node, std::vector<uint8_t>& entry, size_t at) {
    std::vector<uint8_t> data;
    std::string error = ReadSource(node, &data);
    if (!error.empty()) return error;
    const uint64_t dataPos = position_ - headerSize_;
    uint32_t compressedSize = LmLib::kArchiveStored;
    bool ok;
    std::vector<uint8_t> block;
    if (options_.compress && options_.version >= 2 && !data.empty()) {
      block = LzEncode(data.data(), data.size(), options_.lz);
    }
    if (!block.empty() && block.size() < data.size()) {
      compressedSize = static_cast<uint32_t>(block.size());
      ok = Emit(block.data(), block.size());
    } else {
      ok = Emit(data.data(), data.size());
    }
    if (!ok) return "cannot write the archive";
    // Checked after each write, so every data offset stored in the 32-bit fields stays within
    // 0x7FFFFFFF.
    if (position_ > 0x7FFFFFFF) return "archive too large (2 GiB at most)";
    Put32(entry, at + 32, static_cast<uint32_t>(dataPos));
    Put32(entry, at + 36, static_cast<uint32_t>(data.size()));
    if (options_.version >= 2) Put32(entry, at + 40, compressedSize);
    stats_->files += 1;
    stats_->originalBytes += data.size();
    stats_->storedBytes += compressedSize == LmLib::kArchiveStored ? data.size() : compressedSize;
    if (options_.progress) options_.progress(stats_->files, totalFiles_, stats_->originalBytes);
    return "";
  }

  // Breadth first, so that each folder's entries are consecutive in the file table and each
  // folder's directory record is known before its entry is written.
  std::string LayOut(const Node& root) {
    // The root gets directory offset 0 and no parent; each later folder takes the next record slot
    // at the moment its entry is written.
    std::deque<Pending> queue{{&root, 0, LmLib::kArchiveNoParent}};
    uint32_t nextDir = LmLib::kArchiveDirRecordSize;
    while (!queue.empty()) {
      Pending folder = queue.front();
      queue.pop_front();
      // first is a byte offset into files_, stored in the record as the place where this folder's
      // entries begin.
      const size_t first = files_.size();
      std::vector<uint8_t> record(LmLib::kArchiveDirRecordSize);
      Put32(record, 0, folder.dirOffset);
      Put32(record, 4, folder.parentOffset);
      Put32(record, 8, static_cast<uint32_t>(folder.node->children.size()));
      Put32(record, 12, static_cast<uint32_t>(first));
      // Offsets are handed out in the same order the queue pops them, so each record lands right
      // after the previous one.
      if (dirs_.size() < folder.dirOffset + record.size())
        dirs_.resize(folder.dirOffset + record.size());
      memcpy(&dirs_[folder.dirOffset], record.data(), record.size());
      files_.resize(first + folder.node->children.size() * entrySize_, 0);
      for (size_t i = 0; i < folder.node->children.size(); ++i) {
        const Node& child = *folder.node->children[i];
        const size_t at = first + i * entrySize_;
        uint32_t nameOffset = 0;
        std::string error = AddName(child.name, &nameOffset);
        if (!error.empty()) return error;
        Put32(files_, at, nameOffset);
        Put32(files_, at + 4, child.folder ? LmLib::kArchiveFolderBit : 0x20);
        Put64(files_, at + 8, child.created);
        Put64(files_, at + 16, child.lastWritten);
        // lastWritten fills both the field at +16 and the field at +24; no separate time is kept
        // for the second.
        Put64(files_, at + 24, child.lastWritten);
        if (child.folder) {
          // A folder's data position holds its directory record offset, which the reader follows
          // to walk into it.
          Put32(files_, at + 32, nextDir);
          if (options_.version >= 2) Put32(files_, at + 40, LmLib::kArchiveStored);
          queue.push_back({&child, nextDir, folder.dirOffset});
          nextDir += LmLib::kArchiveDirRecordSize;
          stats_->folders += 1;
        } else {
          error = StoreFile(child, files_, at);
          if (!error.empty()) return error;
        }
      }
    }
    return "";
  }

  // Pads names to a multiple of four, then emits names, the file table and the directory table as
  // one block at position_. The header's table offsets are relative to that block; e.g. 10 name
  // bytes pad to 12, so with two 44-byte entries the file table is at 12 and the directory table
  // at 100.
  std::string Finish() {
    while (names_.size() % 4) names_.push_back(0);
    const uint64_t tableOffset = position_;
    const uint64_t fileTableOffset = names_.size();
    const uint64_t dirTableOffset = fileTableOffset + files_.size();
    const uint64_t tableSize = dirTableOffset + dirs_.size();
    if (tableOffset + tableSize > 0x7FFFFFFF) return "archive too large (2 GiB at most)";
    std::vector<uint8_t> table(names_);
    table.insert(table.end(), files_.begin(), files_.end());
    table.insert(table.end(), dirs_.begin(), dirs_.end());
    if (!Emit(table.data(), table.size())) return "cannot write the archive";
    std::vector<uint8_t> header(headerSize_, 0);
    header[0] = 'L';
    header[1] = 'M';
    Put16(header, 2, options_.version);
    Put32(header, 4, static_cast<uint32_t>(tableSize));
    Put32(header, 8, headerSize_);
    Put32(header, 12, static_cast<uint32_t>(tableOffset));
    Put32(header, 16, static_cast<uint32_t>(fileTableOffset));
    Put32(header, 20, static_cast<uint32_t>(dirTableOffset));
    if (options_.version >= 4) Put32(header, 24, options_.codePage);
    // Rewinds to 0 so the header is keyed as the first bytes of the archive.
    position_ = 0;
    if (!Emit(header.data(), header.size())) return "cannot write the archive";
    return "";
  }

  const PackOptions& options_;
  Sink* sink_;
  PackStats* stats_;
  uint8_t key_[kArchiveKeySize];
  int charSet_ = 0;
  uint32_t headerSize_ = 28;
  uint32_t entrySize_ = 44;
  uint64_t position_ = 0;
  uint64_t totalFiles_ = 0;
  std::vector<uint8_t> names_, files_, dirs_;
};

// Orders children by byte-wise name at every level, so the layout does not depend on the order the
// directory listing returned.
void SortTree(Node* node) {
  std::sort(node->children.begin(), node->children.end(),
            [](const std::unique_ptr<Node>& a, const std::unique_ptr<Node>& b) {
              return a->name < b->name;
            });
  for (auto& child : node->children) SortTree(child.get());
}

// Fills node with the folder's entries, skipping . and .., recursing into subfolders and counting
// files. A failure anywhere stops the scan after closing this level's find handle.
std::string ScanFolder(const std::string& folder, Node* node, uint64_t* files, int depth) {
  if (depth > 256) return "folders nested too deeply under " + folder;
  LmLib::PlatformFindData data;
  const std::string pattern = folder + "\\*";
  LmLib::PlatformFind find = LmLib::PlatformFindFirst(pattern.c_str(), &data);
  if (find == nullptr) return "cannot list " + folder;
  do {
    const std::string name = data.name;
    if (name == "." || name == "..") continue;
    auto child = std::make_unique<Node>();
    child->name = name;
    child->folder = (data.attributes & LmLib::kPlatformAttributeDirectory) != 0;
    child->diskPath = folder + "\\" + name;
    child->size = data.size;
    child->created = data.created;
    child->lastWritten = data.lastWritten;
    if (child->folder) {
      std::string error = ScanFolder(child->diskPath, child.get(), files, depth + 1);
      if (!error.empty()) {
        LmLib::PlatformFindClose(find);
        return error;
      }
    } else {
      ++*files;
    }
    node->children.push_back(std::move(child));
  } while (LmLib::PlatformFindNext(find, &data));
  LmLib::PlatformFindClose(find);
  return "";
}

// The next "\\" at or after start that is not the trail byte of a double-byte character.
size_t FindSeparator(const std::string& path, size_t start, int charSet) {
  for (size_t i = start; i < path.size(); ++i) {
    if (LmLib::IsLeadByte(static_cast<unsigned char>(path[i]), charSet) && i + 1 < path.size()) {
      ++i;
    } else if (path[i] == '\\') {
      return i;
    }
  }
  return std::string::npos;
}

// Walks the folder components of path from root, creating any that are missing. With includeLast
// false, the final component is returned in leaf along with its parent folder; with includeLast
// true, the whole path is treated as a folder. For example, "a\b\c.txt" with includeLast false
// creates a and a\b and sets leaf to "c.txt".
Node* FolderFor(Node* root, const std::string& path, bool includeLast, std::string* leaf,
                int charSet) {
  Node* node = root;
  size_t start = 0;
  for (;;) {
    const size_t cut = FindSeparator(path, start, charSet);
    const std::string part =
        path.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
    if (cut == std::string::npos && !includeLast) {
      *leaf = part;
      return node;
    }
    Node* next = nullptr;
    for (auto& child : node->children) {
      // Only folders match, so a file with the same name as the component is passed over and a new
      // folder is added beside it.
      if (child->folder && child->name == part) next = child.get();
    }
    if (next == nullptr) {
      auto folder = std::make_unique<Node>();
      folder->name = part;
      folder->folder = true;
      next = folder.get();
      node->children.push_back(std::move(folder));
    }
    node = next;
    if (cut == std::string::npos) return node;
    start = cut + 1;
  }
}

}  // namespace

// Scans and sorts the whole tree before creating the archive, so a listing error leaves no file
// behind. stats falls back to a local record when it is null.
std::string PackFolder(const std::string& folder, const std::string& archive,
                       const PackOptions& options, PackStats* stats) {
  PackStats local;
  if (stats == nullptr) stats = &local;
  Node root;
  root.folder = true;
  uint64_t files = 0;
  std::string error = ScanFolder(folder, &root, &files, 0);
  if (!error.empty()) return error;
  SortTree(&root);
  LmLib::PlatformFile file = LmLib::PlatformFileOpen(archive.c_str(), LmLib::kFileCreateAlways);
  if (file == nullptr) return "cannot create " + archive;
  FileSink sink(file);
  Writer writer(options, &sink, stats);
  error = writer.Write(root, files);
  LmLib::PlatformFileClose(file);
  if (!error.empty()) LmLib::PlatformFileDelete(archive.c_str());
  return error;
}

// Builds the archive into out from the items in their given order, without sorting. File nodes
// point at each item's data instead of copying it, and every file gets one fixed timestamp.
std::string BuildArchive(const std::vector<MemoryItem>& items, const PackOptions& options,
                         std::vector<uint8_t>* out, PackStats* stats) {
  PackStats local;
  if (stats == nullptr) stats = &local;
  Node root;
  root.folder = true;
  // Uses the same character set the Writer will use, so separators are found the same way inside
  // double-byte names.
  const int charSet = options.version >= 4 ? LmLib::ArchiveCharSetOf(options.codePage) : 0;
  for (const MemoryItem& item : items) {
    if (item.folder) {
      FolderFor(&root, item.path, true, nullptr, charSet);
      continue;
    }
    std::string leaf;
    Node* folder = FolderFor(&root, item.path, false, &leaf, charSet);
    auto node = std::make_unique<Node>();
    node->name = leaf;
    node->memory = &item.data;
    node->size = item.data.size();
    node->created = node->lastWritten = 132000000000000000ull;  // 2019-04-18
    folder->children.push_back(std::move(node));
  }
  out->clear();
  MemorySink sink(out);
  Writer writer(options, &sink, stats);
  // The total handed to progress is items.size(), which also counts folder items.
  return writer.Write(root, items.size());
}

}  // namespace lmarc
