#pragma once
// Compares a typed secret (a password, the web view's token) with the expected one in a time that
// does not depend on where they differ or on the length of the typed one.
#include <QByteArray>

namespace TSecretCompare {

bool equal(const QByteArray& typed, const QByteArray& expected);

}  // namespace TSecretCompare
