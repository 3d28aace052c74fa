// The program's icon, made of the PNG images embedded at build time.
#include "program_icon.h"

#include <QPixmap>

QIcon ProgramIcon() {
    QIcon icon;
    for (const std::string_view png : ProgramIconPngs()) {
        QPixmap image;
        // The images are the build's own; one that failed to load would be a null pixmap, which the icon
        // leaves out, and the window tests compare each size the window carries with the images.
        image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<uint>(png.size()), "PNG");
        icon.addPixmap(image);
    }
    return icon;
}
