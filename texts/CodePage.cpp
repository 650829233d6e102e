// GBK conversion through Qt's string converters (ICU on this platform).
#include "CodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace brenvox {

QByteArray toGbk(QStringView text) {
    QStringEncoder encoder("GBK", QStringConverter::Flag::Default);
    return encoder.encode(text);
}

QString fromGbk(QByteArrayView bytes) {
    QStringDecoder decoder("GBK", QStringConverter::Flag::Default);
    return decoder.decode(bytes);
}

} // namespace brenvox
