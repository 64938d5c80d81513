// Stream sounds built by a game from pieces: files or file images in memory, up to three of one
// format, each played its own number of times in turn.
#include "file/stream.h"
#include "core/log_lines.h"
#include "sound/sound.h"
#include "sound/sound_state.h"

namespace LmLib {

namespace {

int AddPiece(int handle, const StreamSource* source, int loopCount, int dataKind) {
  SoundRecord* s = SoundCheck(handle);
  if (!s) return -1;
  return AddStreamPiece(s, &SoundLoadSettings, source, loopCount, dataKind, -1);
}

bool ValidLoopCount(int loopCount) { return loopCount >= -1 && loopCount <= 127; }

}  // namespace

int AddStreamSoundFile(const char* fileName, int loopCount, int handle, int loadType) {
  ClearLastError();
  if (!fileName || !ValidLoopCount(loopCount) || !SoundCheck(handle)) return -1;
  if (loadType != kPieceConvertedImage && loadType != kPieceFileImage &&
      loadType != kPieceFromStream)
    return -1;
  StreamHandle stream = StreamOpen(fileName, loadType == kPieceFromStream ? 1 : 0, 1, 0);
  if (!stream) return -1;
  StreamSource source;
  MakeFileStreamSource(&source, stream);
  if (AddPiece(handle, &source, loopCount, loadType) != 0) {
    StreamClose(stream);
    return -1;
  }
  // A piece that decodes from the file keeps it open until the handle goes; the others have
  // taken what they need.
  SoundRecord* s = SoundCheck(handle);
  if (loadType == kPieceFromStream && s)
    s->pieces[s->pieceCount - 1].closeSource = 1;
  else
    StreamClose(stream);
  return 0;
}

int AddStreamSoundMemory(const void* fileImage, int size, int loopCount, int handle) {
  ClearLastError();
  if (!fileImage || size <= 0 || !ValidLoopCount(loopCount)) return -1;
  StreamSource source;
  if (MakeMemoryStreamSource(&source, fileImage, size) != 0) return -1;
  // The piece keeps its own copy of the image, so the game's memory is free again at once.
  const int result = AddPiece(handle, &source, loopCount, kPieceFileImage);
  source.ops.close(source.handle);
  return result;
}

}  // namespace LmLib
