#include "common/file_list.h"

namespace twinfold {

void FreeFileList(FileList* list) {
    if (list == nullptr) return;
    // Child lists go with their records (Papka owns them).
    for (PLisFiles entry : *list) delete entry;
    list->clear();
}

}  // namespace twinfold
