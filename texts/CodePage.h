// Conversion between Unicode and code page 936 (GBK), the code page of the interface texts.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace brenvox {

// GBK bytes of a Unicode text; characters GBK has no code for become "?".
QByteArray toGbk(QStringView text);

// Unicode text of GBK bytes. Bytes without a GBK meaning decode to replacement characters; a
// lead byte left without its second byte at the end is dropped.
QString fromGbk(QByteArrayView bytes);

} // namespace brenvox
