#pragma once

// What the phone's test-series screens read beyond the shared tests: start texts, attempt limits and
// used attempts, scores, syllabus PDFs and free previews on each package's tests, the package's own
// price and restriction fields, and the package's topics.

#include "route_server.h"

#include <functional>

namespace SampleTestSeries {

using Register = std::function<void(const QByteArray &method, const QString &path, RouteServer::Handler)>;

// Dresses one package detail reply: detail gets the package record's fields, series its tests' states.
// mediaBase: the server's "/storage/" address.
void dress(const Json &package, Json &detail, Json &series, const QString &mediaBase);

// GET package/<id>/topics for every test series of the package fixture (token checked by api).
void addRoutes(const Register &api, const Json &packages, const Json &courses);

} // namespace SampleTestSeries
