#pragma once

namespace launcher {

class PicBox;
class Services;

// The "下载图片" action of every picture tool: writes the box's bytes, exactly as
// the service sent them, to the desktop as N设计师图片.jpg (N from 1 to 1000),
// overwriting a file of that name. Without a desktop folder the bare name lands in
// the current directory. Asks nothing and reports nothing.
void saveToDesktop(Services &services, const PicBox &box);

} // namespace launcher
