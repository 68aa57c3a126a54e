#include "views/images/image_lists.h"

QIcon ListImage(TImageListKind, int) { return QIcon(); }

int ListImageSize(TImageListKind list) {
    switch (list) {
    case TImageListKind::Images24: return 24;
    case TImageListKind::ImagesMessageType: return 32;
    default: return 16;
    }
}
