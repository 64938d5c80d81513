// The soft image handle table: each record holds one BaseImage.
#include "core/handle_type.h"
#include "image/memimg.h"

namespace LmLib {

HandleTable SoftImageTable;

namespace {

int DeleteSoftImage(HandleHeader* header) {
  ReleaseBaseImage(&reinterpret_cast<SoftImageRecord*>(header)->image);
  return 0;
}

}  // namespace

int SoftImageTableStart() {
  if (SoftImageTable.initialised) return -1;
  return HandleTableInitType(&SoftImageTable, kHandleTypeSoftImage, sizeof(SoftImageRecord),
                             nullptr, DeleteSoftImage);
}

int SoftImageTableEnd() {
  if (!SoftImageTable.initialised) return -1;
  return HandleTableTerm(&SoftImageTable);
}

}  // namespace LmLib
