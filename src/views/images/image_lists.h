#pragma once

// The program's image lists. Every index the tables, statuses, signals, sheets and message
// kinds use is mapped to the artwork in one table (image_lists.cpp).

#include <QIcon>

enum class TImageListKind {
    Images16,          // tables, actions, cell statuses, signals: 16 x 16
    Images24,          // the large toolbar icons: 24 x 24
    PageImages,        // sheets: 16 x 16
    ImagesMessageType  // one per message kind: 32 x 32
};

// The image at an index; a null icon for an index the list lacks (-1 included).
QIcon ListImage(TImageListKind list, int index);
// The side of the list's images in device-independent pixels.
int ListImageSize(TImageListKind list);
