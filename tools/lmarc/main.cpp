// lmarc: packs a folder tree into an LMA archive, lists one, or extracts one.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/lmarc/archive_reader.h"
#include "tools/lmarc/archive_writer.h"
#include "tools/lmarc/lz_encode.h"

namespace {

// Exit code 2 marks a command line that could not be used, as distinct from the 1 that Fail
// returns.
int Usage() {
  fprintf(stderr,
          "usage:\n"
          "  lmarc pack FOLDER ARCHIVE [--key TEXT] [--codepage N] [--store]\n"
          "  lmarc list ARCHIVE [--key TEXT]\n"
          "  lmarc extract ARCHIVE FOLDER [--key TEXT]\n"
          "  lmarc lz FILE OUTPUT   (one LZ block of the whole file, as embedded images use)\n"
          "Names are stored with their code page (932 by default). Without --key the default\n"
          "key is used. extract never overwrites an existing file.\n");
  return 2;
}

// Returns 1 so that callers can end with return Fail(...).
int Fail(const std::string& message) {
  fprintf(stderr, "lmarc: %s\n", message.c_str());
  return 1;
}

// Options may stand anywhere among the positional words; positional[0] is the command, and error
// keeps only the last problem found.
struct Arguments {
  std::vector<std::string> positional;
  std::string key;
  uint32_t codePage = 932;
  uint32_t version = 4;
  bool store = false;
  bool quiet = false;
  std::string error;
};

// Example: "pack dir out.lma --key abc" gives positional {pack, dir, out.lma} and key "abc". A
// word of one dash, or "-x", counts as positional.
Arguments Parse(int argc, char** argv) {
  Arguments args;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Consumes the next word by advancing i, so the loop does not read it again; at the end of
    // argv it sets error and yields an empty text.
    auto value = [&](const char* what) -> std::string {
      if (i + 1 >= argc) {
        args.error = std::string("missing value after ") + what;
        return "";
      }
      return argv[++i];
    };
    if (a == "--key") {
      args.key = value("--key");
    } else if (a == "--codepage") {
      // strtoul turns a missing or non-numeric value into 0; nothing here rejects that code page.
      args.codePage = static_cast<uint32_t>(strtoul(value("--codepage").c_str(), nullptr, 10));
    } else if (a == "--format-version") {
      args.version = static_cast<uint32_t>(strtoul(value("--format-version").c_str(), nullptr, 10));
      if (args.version > 4) args.error = "format version must be 0 to 4";
    } else if (a == "--store") {
      args.store = true;
    } else if (a == "--quiet") {
      args.quiet = true;
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      args.error = "unknown option " + a;
    } else {
      args.positional.push_back(a);
    }
  }
  return args;
}

// main calls this only with three positional words: command, folder, archive.
int Pack(const Arguments& args) {
  lmarc::PackOptions options;
  options.key = args.key;
  options.codePage = args.codePage;
  options.version = args.version;
  options.compress = !args.store;
  // last starts now, so the first progress line waits 500 ms.
  auto last = std::chrono::steady_clock::now();
  bool shown = false;
  if (!args.quiet) {
    // The lambda captures locals by reference; it is valid because PackFolder runs within this
    // call.
    options.progress = [&](uint64_t done, uint64_t total, uint64_t bytes) {
      const auto now = std::chrono::steady_clock::now();
      // Calls within 500 ms of the last line are skipped, but the final call (done equal to total)
      // always passes.
      if (now - last < std::chrono::milliseconds(500) && done != total) return;
      // Example: a tree packed within the first 500 ms gets its first call at done == total with
      // shown false, and prints nothing.
      if (!shown && done == total) return;  // small trees finish without a progress line
      last = now;
      shown = true;
      fprintf(stderr, "\rpacked %llu/%llu files, %.1f MiB", static_cast<unsigned long long>(done),
              static_cast<unsigned long long>(total), bytes / 1048576.0);
      if (done == total) fprintf(stderr, "\n");
    };
  }
  lmarc::PackStats stats;
  const std::string error =
      lmarc::PackFolder(args.positional[1], args.positional[2], options, &stats);
  if (!error.empty()) {
    // Ends a progress line left open by the carriage return before the message.
    if (shown) fprintf(stderr, "\n");
    return Fail(error);
  }
  if (!args.quiet) {
    printf("%llu files in %llu folders, %llu bytes stored as %llu\n",
           static_cast<unsigned long long>(stats.files),
           static_cast<unsigned long long>(stats.folders),
           static_cast<unsigned long long>(stats.originalBytes),
           static_cast<unsigned long long>(stats.storedBytes));
  }
  return 0;
}

// The whole file as one LZ block: images embedded in programs are compressed this way.
int CompressFile(const std::string& input, const std::string& output) {
  FILE* in = fopen(input.c_str(), "rb");
  if (!in) return Fail("cannot read " + input);
  std::vector<uint8_t> data;
  // Reads the whole file in 64 KiB chunks; ferror afterwards tells a read failure from end of
  // file.
  uint8_t chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof(chunk), in)) > 0)
    data.insert(data.end(), chunk, chunk + got);
  const bool readError = ferror(in) != 0;
  fclose(in);
  if (readError) return Fail("cannot read " + input);
  // Sizes are kept within 31 bits, below the 32-bit fields that LzEncode writes.
  if (data.empty() || data.size() > 0x7FFFFFFF)
    return Fail("cannot compress an empty or huge file");
  const std::vector<uint8_t> block = lmarc::LzEncode(data.data(), data.size());
  FILE* out = fopen(output.c_str(), "wb");
  if (!out) return Fail("cannot write " + output);
  bool ok = fwrite(block.data(), 1, block.size(), out) == block.size();
  // fclose runs even after a short write, and its failure also counts as a write error.
  ok = fclose(out) == 0 && ok;
  return ok ? 0 : Fail("cannot write " + output);
}

}  // namespace

int main(int argc, char** argv) {
  const Arguments args = Parse(argc, argv);
  if (!args.error.empty()) {
    Fail(args.error);
    return Usage();
  }
  if (args.positional.empty()) return Usage();
  const std::string& command = args.positional[0];
  if (command == "pack" && args.positional.size() == 3) return Pack(args);
  if (command == "list" && args.positional.size() == 2) {
    std::string listing;
    const std::string error = lmarc::ListArchive(args.positional[1], args.key, &listing);
    // Whatever listing was built is printed before the error, if any, is reported.
    fputs(listing.c_str(), stdout);
    return error.empty() ? 0 : Fail(error);
  }
  if (command == "extract" && args.positional.size() == 3) {
    uint64_t files = 0;
    const std::string error =
        lmarc::ExtractArchive(args.positional[1], args.positional[2], args.key, &files);
    if (!error.empty()) return Fail(error);
    if (!args.quiet) printf("%llu files extracted\n", static_cast<unsigned long long>(files));
    return 0;
  }
  if (command == "lz" && args.positional.size() == 3)
    return CompressFile(args.positional[1], args.positional[2]);
  return Usage();
}
