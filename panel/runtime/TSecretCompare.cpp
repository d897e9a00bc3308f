#include "panel/runtime/TSecretCompare.h"

#include <QCryptographicHash>

namespace TSecretCompare {

bool equal(const QByteArray& typed, const QByteArray& expected)
{
    // Digests of equal length are compared whole, so neither the length nor the first differing
    // byte shows in the time taken.
    const QByteArray a = QCryptographicHash::hash(typed, QCryptographicHash::Sha256);
    const QByteArray b = QCryptographicHash::hash(expected, QCryptographicHash::Sha256);
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

}  // namespace TSecretCompare
