#pragma once

#include <QString>

#include <functional>

namespace launcher {

class Config;
class PicBox;
class Services;

// The two hosts of the picture, card, meme and video services.
enum class ApiHost { A, B };

// "https://" + the host's name + pathAndQuery, put together as written. Texts the
// user typed into a query are not escaped here: the HTTP layer escapes only what
// HTTP cannot carry (non-ASCII as UTF-8, blanks, control characters, '#', a '%'
// that starts no escape). A typed '&', '=' or '+' therefore keeps its meaning in
// the query, as it always has with these services; "%41" typed by hand reaches
// them as the escape it is. Empty when the host is not configured.
QString apiAddress(const Config &config, ApiHost host, const QString &pathAndQuery);

// Puts texts into an address pattern in one pass: "{1}" ... "{9}" stand for
// value(1) ... value(9), asked for in the order they occur; everything else is
// copied. A value is inserted verbatim and never scanned again, so typed text
// that looks like a placeholder stays as typed.
QString fillPattern(const QString &pattern, const std::function<QString(int)> &value);

// What a picture box shows instead of a picture when its service is not configured.
QString missingServiceHint();
// What the video page window shows instead of the page when API host B is not
// configured.
QString missingVideoServiceHint();

// Fetches address and puts the answer into box byte for byte, whatever it holds,
// then shows it scaled to the box. The caller waits, the window keeps painting.
// An empty address makes no request: the box is emptied and shows the hint.
void loadPicture(Services &services, PicBox *box, const QString &address);

} // namespace launcher
