#include "catalogue/catalogue.h"

#include "platform/config.h"

#include <QRegularExpression>

#include <array>

namespace launcher {

namespace {

// The whole catalogue, page by page and row by row. Entries marked PageInstead were
// designed to save a file; the comment above the first of a group says why a page
// opens instead.
const CatalogueEntry entries[] = {
    {0, 1, 1, u"谷歌浏览器", u"谷歌浏览器", Action::Download, u"谷歌浏览器", nullptr, FileOffered::AsDesigned,
     u"谷歌"},
    {0, 1, 2, u"微信", u"微信", Action::Download, u"微信", nullptr, FileOffered::AsDesigned, u"微信"},
    {0, 1, 3, u"腾讯QQ", u"腾讯QQ", Action::Download, u"腾讯QQ", nullptr, FileOffered::AsDesigned, u"QQ"},
    {0, 1, 4, u"腾讯企点", u"腾讯企点", Action::Download, u"腾讯企点", nullptr, FileOffered::AsDesigned,
     u"企点"},
    {0, 1, 5, u"Bandizip压缩", u"Bandizip压缩", Action::Download, u"Bandizip压缩", nullptr,
     FileOffered::AsDesigned, u"Bz"},
    // no stable official installer address; the vendor's site
    {0, 1, 6, u"搜狗输入法", u"搜狗输入法", Action::WebPage, u"搜狗输入法", nullptr, FileOffered::PageInstead,
     u"搜狗"},
    // versioned installer only; the vendor's site
    {0, 2, 1, u"迅雷", u"迅雷", Action::WebPage, u"迅雷", nullptr, FileOffered::PageInstead, u"迅雷"},
    // the vendor's site
    {0, 2, 2, u"暴风影音", u"暴风影音", Action::WebPage, u"暴风影音", nullptr, FileOffered::PageInstead,
     u"暴风"},
    // the vendor's site
    {0, 2, 3, u"爱奇艺", u"爱奇艺", Action::WebPage, u"爱奇艺", nullptr, FileOffered::PageInstead, u"爱奇艺"},
    // the vendor's client download page
    {0, 2, 4, u"腾讯视频", u"腾讯视频", Action::WebPage, u"腾讯视频", nullptr, FileOffered::PageInstead,
     u"腾讯视频"},
    // the vendor's client download page
    {0, 2, 5, u"百度云盘", u"百度云盘", Action::WebPage, u"百度云盘", nullptr, FileOffered::PageInstead,
     u"百度"},
    // the vendor's site of a video editor (剪映)
    {0, 2, 6, u"剪辑软件", u"剪辑软件", Action::WebPage, u"剪辑软件", nullptr, FileOffered::PageInstead,
     u"剪辑"},
    // the vendor's site
    {0, 3, 1, u"酷我音乐", u"酷我音乐", Action::WebPage, u"酷我音乐", nullptr, FileOffered::PageInstead,
     u"酷我"},
    // the vendor's page of free DWG viewers
    {0, 3, 2, u"CAD看图", u"CAD看图", Action::WebPage, u"CAD看图", nullptr, FileOffered::PageInstead, u"CAD"},
    // the product has reached its end of life; the vendor's page says so
    {0, 3, 3, u"Flash", u"Flash", Action::WebPage, u"Flash", nullptr, FileOffered::PageInstead, u"Flash"},
    // the vendor's site
    {0, 3, 4, u"格式工厂", u"格式工厂", Action::WebPage, u"格式工厂", nullptr, FileOffered::PageInstead,
     u"格式"},
    // the vendor's download page of a screen recorder (OBS Studio)
    {0, 3, 5, u"电脑录屏软件", u"电脑录屏软件", Action::WebPage, u"电脑录屏软件", nullptr,
     FileOffered::PageInstead, u"录屏"},
    // the vendor's site
    {0, 3, 6, u"360极速浏览器", u"360极速浏览器", Action::WebPage, u"360极速浏览器", nullptr,
     FileOffered::PageInstead, u"360"},
    // Adobe offers no direct archive; its product page
    {1, 1, 1, u"ps", nullptr, Action::WebPage, u"ps", nullptr, FileOffered::PageInstead, nullptr},
    {1, 1, 2, u"ai", nullptr, Action::WebPage, u"ai", nullptr, FileOffered::PageInstead, nullptr},
    {1, 1, 3, u"pr", nullptr, Action::WebPage, u"pr", nullptr, FileOffered::PageInstead, nullptr},
    {1, 1, 4, u"ae", nullptr, Action::WebPage, u"ae", nullptr, FileOffered::PageInstead, nullptr},
    {1, 1, 5, u"au", nullptr, Action::WebPage, u"au", nullptr, FileOffered::PageInstead, nullptr},
    {1, 1, 6, u"me", nullptr, Action::WebPage, u"me", nullptr, FileOffered::PageInstead, nullptr},
    {1, 2, 1, u"LR", nullptr, Action::WebPage, u"LR", nullptr, FileOffered::PageInstead, nullptr},
    {1, 2, 2, u"ID", nullptr, Action::WebPage, u"ID", nullptr, FileOffered::PageInstead, nullptr},
    {1, 2, 3, u"CH", nullptr, Action::WebPage, u"CH", nullptr, FileOffered::PageInstead, nullptr},
    {1, 2, 4, u"IC", nullptr, Action::WebPage, u"IC", nullptr, FileOffered::PageInstead, nullptr},
    {1, 2, 5, u"AN", nullptr, Action::WebPage, u"AN", nullptr, FileOffered::PageInstead, nullptr},
    {1, 2, 6, u"me1", nullptr, Action::CopyAndOpen, u"me1", nullptr, FileOffered::AsDesigned, nullptr},
    {1, 3, 1, u"ps2", nullptr, Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned, nullptr},
    {1, 3, 2, u"ai2", nullptr, Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned, nullptr},
    {1, 3, 3, u"pr2", nullptr, Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned, nullptr},
    {1, 3, 4, u"ae2", nullptr, Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned, nullptr},
    {1, 3, 5, u"au2", nullptr, Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned, nullptr},
    {1, 3, 6, u"me2", nullptr, Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned, nullptr},
    {1, 4, 1, u"ps3", nullptr, Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned, nullptr},
    {1, 4, 2, u"ai3", nullptr, Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned, nullptr},
    {1, 4, 3, u"pr3", nullptr, Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned, nullptr},
    {1, 4, 4, u"ae3", nullptr, Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned, nullptr},
    {1, 4, 5, u"au3", nullptr, Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned, nullptr},
    {1, 4, 6, u"me3", nullptr, Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned, nullptr},
    // the office suite's vendor site instead of a copy on a third-party file server
    {2, 1, 1, u"2019潮州市", u"2019潮州市", Action::WebPage, u"2019潮州市", nullptr, FileOffered::PageInstead,
     u"潮州"},
    {2, 1, 2, u"温州大学版", u"温州大学版", Action::WebPage, u"温州大学版", nullptr, FileOffered::PageInstead,
     u"温大"},
    {2, 1, 3, u"大庆市机关", u"大庆市机关", Action::WebPage, u"大庆市机关", nullptr, FileOffered::PageInstead,
     u"大庆"},
    {2, 1, 4, u"惠州直机关", u"惠州直机关", Action::WebPage, u"惠州直机关", nullptr, FileOffered::PageInstead,
     u"惠州"},
    {2, 1, 5, u"考试专用版", u"考试专用版", Action::WebPage, u"考试专用版", nullptr, FileOffered::PageInstead,
     u"考试"},
    {2, 1, 6, u"佛山市专版", u"佛山市专版", Action::WebPage, u"佛山市专版", nullptr, FileOffered::PageInstead,
     u"佛山"},
    {2, 1, 7, u"永久授权版", u"永久授权版", Action::WebPage, u"永久授权版", nullptr, FileOffered::PageInstead,
     u"授权"},
    {2, 1, 8, u"繁体中文版", u"繁体中文版", Action::WebPage, u"繁体中文版", nullptr, FileOffered::PageInstead,
     u"繁体"},
    {2, 1, 9, u"专业精简版", u"专业精简版", Action::WebPage, u"专业精简版", nullptr, FileOffered::PageInstead,
     u"精简"},
    {2, 1, 10, u"待添加_2_1_10", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {2, 1, 11, u"待添加_2_1_11", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {2, 1, 12, u"待添加_2_1_12", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {2, 1, 13, u"待添加_2_1_13", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    // Microsoft's own download page for keyed Office editions
    {2, 2, 1, u"Office2003", u"Office2003", Action::WebPage, u"Office2003", nullptr, FileOffered::PageInstead,
     u"03"},
    {2, 2, 2, u"Office2007", u"Office2007", Action::WebPage, u"Office2007", nullptr, FileOffered::PageInstead,
     u"07"},
    {2, 2, 3, u"Office2010", u"Office2010", Action::WebPage, u"Office2010", nullptr, FileOffered::PageInstead,
     u"10"},
    {2, 2, 4, u"Office2013", u"Office2013", Action::WebPage, u"Office2013", nullptr, FileOffered::PageInstead,
     u"13"},
    {2, 2, 5, u"Office2016", u"Office2016", Action::WebPage, u"Office2016", nullptr, FileOffered::PageInstead,
     u"16"},
    {2, 2, 6, u"Office2019", u"Office2019", Action::WebPage, u"Office2019", nullptr, FileOffered::PageInstead,
     u"19"},
    {2, 2, 7, u"待添加_2_2_7", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {2, 2, 8, u"待添加_2_2_8", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {2, 2, 9, u"待添加_2_2_9", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {2, 2, 10, u"待添加_2_2_10", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {2, 2, 11, u"待添加_2_2_11", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {2, 2, 12, u"待添加_2_2_12", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    // never a licence tool: Microsoft's Office page
    {2, 2, 13, u"破解工具", u"破解工具", Action::WebPage, u"破解工具", nullptr, FileOffered::PageInstead,
     u"Office"},
    {3, 1, 1, u"待添加_3_1_1", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 1, 2, u"待添加_3_1_2", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 1, 3, u"待添加_3_1_3", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 1, 4, u"待添加_3_1_4", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 1, 5, u"待添加_3_1_5", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 1, 6, u"待添加_3_1_6", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 1, 7, u"待添加_3_1_7", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 1, 8, u"待添加_3_1_8", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 1, 9, u"待添加_3_1_9", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 1, 10, u"待添加_3_1_10", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 1, 11, u"待添加_3_1_11", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 1, 12, u"待添加_3_1_12", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 1, 13, u"待添加_3_1_13", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 2, 1, u"待添加_3_2_1", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 2, 2, u"待添加_3_2_2", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 2, 3, u"待添加_3_2_3", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 2, 4, u"待添加_3_2_4", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 2, 5, u"待添加_3_2_5", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 2, 6, u"待添加_3_2_6", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 2, 7, u"待添加_3_2_7", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 2, 8, u"待添加_3_2_8", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 2, 9, u"待添加_3_2_9", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 2, 10, u"待添加_3_2_10", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 2, 11, u"待添加_3_2_11", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 2, 12, u"待添加_3_2_12", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 2, 13, u"待添加_3_2_13", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 3, 1, u"待添加_3_3_1", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 3, 2, u"待添加_3_3_2", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 3, 3, u"待添加_3_3_3", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 3, 4, u"待添加_3_3_4", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 3, 5, u"待添加_3_3_5", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 3, 6, u"待添加_3_3_6", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 3, 7, u"待添加_3_3_7", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 3, 8, u"待添加_3_3_8", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 3, 9, u"待添加_3_3_9", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 3, 10, u"待添加_3_3_10", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 3, 11, u"待添加_3_3_11", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 3, 12, u"待添加_3_3_12", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 3, 13, u"待添加_3_3_13", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 4, 1, u"待添加_3_4_1", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 4, 2, u"待添加_3_4_2", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 4, 3, u"待添加_3_4_3", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 4, 4, u"待添加_3_4_4", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 4, 5, u"待添加_3_4_5", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 4, 6, u"待添加_3_4_6", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 4, 7, u"待添加_3_4_7", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 4, 8, u"待添加_3_4_8", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 4, 9, u"待添加_3_4_9", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 4, 10, u"待添加_3_4_10", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 4, 11, u"待添加_3_4_11", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 4, 12, u"待添加_3_4_12", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 4, 13, u"待添加_3_4_13", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 5, 1, u"待添加_3_5_1", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 5, 2, u"待添加_3_5_2", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 5, 3, u"待添加_3_5_3", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 5, 4, u"待添加_3_5_4", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 5, 5, u"待添加_3_5_5", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 5, 6, u"待添加_3_5_6", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 5, 7, u"待添加_3_5_7", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 5, 8, u"待添加_3_5_8", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 5, 9, u"待添加_3_5_9", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 5, 10, u"待添加_3_5_10", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 5, 11, u"待添加_3_5_11", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 5, 12, u"待添加_3_5_12", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 5, 13, u"待添加_3_5_13", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 6, 1, u"待添加_3_6_1", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 6, 2, u"待添加_3_6_2", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 6, 3, u"待添加_3_6_3", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 6, 4, u"待添加_3_6_4", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 6, 5, u"待添加_3_6_5", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 6, 6, u"待添加_3_6_6", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 6, 7, u"待添加_3_6_7", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 6, 8, u"待添加_3_6_8", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 6, 9, u"待添加_3_6_9", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 6, 10, u"待添加_3_6_10", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 6, 11, u"待添加_3_6_11", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 6, 12, u"待添加_3_6_12", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {3, 6, 13, u"待添加_3_6_13", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {4, 1, 1, u"待添加_4_1_1", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {4, 1, 2, u"待添加_4_1_2", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {4, 1, 3, u"待添加_4_1_3", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {4, 1, 4, u"待添加_4_1_4", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {4, 1, 5, u"待添加_4_1_5", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {4, 1, 6, u"待添加_4_1_6", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {4, 1, 7, u"待添加_4_1_7", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {4, 1, 8, u"待添加_4_1_8", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {4, 1, 9, u"待添加_4_1_9", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {4, 1, 10, u"待添加_4_1_10", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {4, 1, 11, u"待添加_4_1_11", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {4, 1, 12, u"待添加_4_1_12", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {4, 1, 13, u"待添加_4_1_13", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {5, 1, 1, u"待添加_5_1_1", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {5, 1, 2, u"待添加_5_1_2", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {5, 1, 3, u"待添加_5_1_3", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {5, 1, 4, u"待添加_5_1_4", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {5, 1, 5, u"待添加_5_1_5", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {5, 1, 6, u"待添加_5_1_6", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {5, 1, 7, u"待添加_5_1_7", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {5, 1, 8, u"待添加_5_1_8", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {5, 1, 9, u"待添加_5_1_9", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {5, 1, 10, u"待添加_5_1_10", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {5, 1, 11, u"待添加_5_1_11", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {5, 1, 12, u"待添加_5_1_12", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {5, 1, 13, u"待添加_5_1_13", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {6, 1, 1, u"待添加_6_1_1", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {6, 1, 2, u"待添加_6_1_2", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {6, 1, 3, u"待添加_6_1_3", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {6, 1, 4, u"待添加_6_1_4", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {6, 1, 5, u"待添加_6_1_5", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {6, 1, 6, u"待添加_6_1_6", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {6, 1, 7, u"待添加_6_1_7", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {6, 1, 8, u"待添加_6_1_8", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {6, 1, 9, u"待添加_6_1_9", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {6, 1, 10, u"待添加_6_1_10", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {6, 1, 11, u"待添加_6_1_11", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {6, 1, 12, u"待添加_6_1_12", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {6, 1, 13, u"待添加_6_1_13", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {7, 1, 1, u"待添加_7_1_1", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {7, 1, 2, u"待添加_7_1_2", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {7, 1, 3, u"待添加_7_1_3", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {7, 1, 4, u"待添加_7_1_4", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {7, 1, 5, u"待添加_7_1_5", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {7, 1, 6, u"待添加_7_1_6", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {7, 1, 7, u"待添加_7_1_7", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {7, 1, 8, u"待添加_7_1_8", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {7, 1, 9, u"待添加_7_1_9", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {7, 1, 10, u"待添加_7_1_10", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {7, 1, 11, u"待添加_7_1_11", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {7, 1, 12, u"待添加_7_1_12", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {7, 1, 13, u"待添加_7_1_13", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {8, 1, 1, u"待添加_8_1_1", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {8, 1, 2, u"待添加_8_1_2", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {8, 1, 3, u"待添加_8_1_3", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {8, 1, 4, u"待添加_8_1_4", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {8, 1, 5, u"待添加_8_1_5", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {8, 1, 6, u"待添加_8_1_6", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {8, 1, 7, u"待添加_8_1_7", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {8, 1, 8, u"待添加_8_1_8", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {8, 1, 9, u"待添加_8_1_9", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {8, 1, 10, u"待添加_8_1_10", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {8, 1, 11, u"待添加_8_1_11", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {8, 1, 12, u"待添加_8_1_12", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {8, 1, 13, u"待添加_8_1_13", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {9, 1, 1, u"待添加_9_1_1", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {9, 1, 2, u"待添加_9_1_2", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {9, 1, 3, u"待添加_9_1_3", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {9, 1, 4, u"待添加_9_1_4", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {9, 1, 5, u"待添加_9_1_5", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {9, 1, 6, u"待添加_9_1_6", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {9, 1, 7, u"待添加_9_1_7", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {9, 1, 8, u"待添加_9_1_8", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {9, 1, 9, u"待添加_9_1_9", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {9, 1, 10, u"待添加_9_1_10", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {9, 1, 11, u"待添加_9_1_11", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {9, 1, 12, u"待添加_9_1_12", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {9, 1, 13, u"待添加_9_1_13", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {10, 1, 1, u"待添加_10_1_1", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {10, 1, 2, u"待添加_10_1_2", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {10, 1, 3, u"待添加_10_1_3", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {10, 1, 4, u"待添加_10_1_4", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {10, 1, 5, u"待添加_10_1_5", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {10, 1, 6, u"待添加_10_1_6", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {10, 1, 7, u"待添加_10_1_7", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {10, 1, 8, u"待添加_10_1_8", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {10, 1, 9, u"待添加_10_1_9", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {10, 1, 10, u"待添加_10_1_10", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {10, 1, 11, u"待添加_10_1_11", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {10, 1, 12, u"待添加_10_1_12", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {10, 1, 13, u"待添加_10_1_13", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    // Microsoft's own image download pages; their file links expire
    {11, 1, 1, u"Windows7", u"Windows7", Action::WebPage, u"Windows7", nullptr, FileOffered::PageInstead,
     u"Win7"},
    {11, 1, 2, u"Windows8", u"Windows8", Action::WebPage, u"Windows8", nullptr, FileOffered::PageInstead,
     u"Win8"},
    {11, 1, 3, u"Windows10", u"Windows10", Action::WebPage, u"Windows10", nullptr, FileOffered::PageInstead,
     u"Win10"},
    {11, 1, 4, u"WIN10 ltsc", u"WIN10 ltsc", Action::WebPage, u"WIN10 ltsc", nullptr,
     FileOffered::PageInstead, u"LTSC"},
    {11, 1, 5, u"Windows11", u"Windows11", Action::WebPage, u"Windows11", nullptr, FileOffered::PageInstead,
     u"Win11"},
    {11, 1, 6, u"WIN11 ltsc", u"WIN11 ltsc", Action::WebPage, u"WIN11 ltsc", nullptr,
     FileOffered::PageInstead, u"LTSC"},
    {11, 1, 7, u"待添加_11_1_7", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {11, 1, 8, u"待添加_11_1_8", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {11, 1, 9, u"待添加_11_1_9", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {11, 1, 10, u"待添加_11_1_10", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {11, 1, 11, u"待添加_11_1_11", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {11, 1, 12, u"待添加_11_1_12", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {11, 1, 13, u"待添加_11_1_13", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 1, 1, u"解析视频", u"解析视频", Action::Tool, nullptr, u"videoparse", FileOffered::AsDesigned,
     u"解析"},
    // never a patch: WeChat's own page
    {12, 1, 2, u"3.9.x防撤", u"3.9.x防撤", Action::WebPage, u"3_9_x防撤", nullptr, FileOffered::AsDesigned,
     u"微信"},
    {12, 1, 3, u"澜茉汀图片", u"澜茉汀图片", Action::Tool, nullptr, u"viewer:0", FileOffered::AsDesigned,
     u"澜茉"},
    {12, 1, 4, u"原神图片", u"原神图片", Action::Tool, nullptr, u"viewer:1", FileOffered::AsDesigned,
     u"原神"},
    {12, 1, 5, u"JK图", u"JK图", Action::Tool, nullptr, u"viewer:2", FileOffered::AsDesigned, u"JK"},
    {12, 1, 6, u"HS图", u"HS图", Action::Tool, nullptr, u"viewer:3", FileOffered::AsDesigned, u"HS"},
    {12, 1, 7, u"PC二次元图", u"PC二次元图", Action::Tool, nullptr, u"viewer:4", FileOffered::AsDesigned,
     u"二次元"},
    {12, 1, 8, u"适应二次元", u"适应二次元", Action::Tool, nullptr, u"viewer:5", FileOffered::AsDesigned,
     u"适应"},
    {12, 1, 9, u"PE二次元图", u"PE二次元图", Action::Tool, nullptr, u"viewer:6", FileOffered::AsDesigned,
     u"PE"},
    {12, 1, 10, u"买家秀图片", u"买家秀图片", Action::Tool, nullptr, u"viewer:7", FileOffered::AsDesigned,
     u"买家秀"},
    {12, 1, 11, u"随机小姐姐", u"随机小姐姐", Action::Tool, nullptr, u"viewer:8", FileOffered::AsDesigned,
     u"小姐姐"},
    {12, 1, 12, u"mc酱动漫", u"mc酱动漫", Action::Tool, nullptr, u"viewer:9", FileOffered::AsDesigned,
     u"mc酱"},
    {12, 1, 13, u"随机头像", u"随机头像", Action::Tool, nullptr, u"viewer:10", FileOffered::AsDesigned,
     u"头像"},
    {12, 2, 1, u"美女图片PC", u"美女图片PC", Action::Tool, nullptr, u"viewer:11", FileOffered::AsDesigned,
     u"PC"},
    {12, 2, 2, u"美女图片APP", u"美女图片APP", Action::Tool, nullptr, u"viewer:12", FileOffered::AsDesigned,
     u"APP"},
    {12, 2, 3, u"美女图片PE", u"美女图片PE", Action::Tool, nullptr, u"viewer:13", FileOffered::AsDesigned,
     u"PE"},
    {12, 2, 4, u"随机妹子", u"随机妹子", Action::Tool, nullptr, u"viewer:14", FileOffered::AsDesigned,
     u"妹子"},
    {12, 2, 5, u"举表情包", u"举表情包", Action::Tool, nullptr, u"memes", FileOffered::AsDesigned, u"表情"},
    {12, 2, 6, u"QQ个性卡", u"QQ个性卡", Action::Tool, nullptr, u"cards", FileOffered::AsDesigned, u"卡片"},
    {12, 2, 7, u"早晚安图", u"早晚安图", Action::Tool, nullptr, u"viewer:15", FileOffered::AsDesigned,
     u"早安"},
    {12, 2, 8, u"未完成可下载", u"未完成可下载", Action::Tool, nullptr, u"videopage", FileOffered::AsDesigned,
     u"视频"},
    {12, 2, 9, u"待添加_12_2_9", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 2, 10, u"待添加_12_2_10", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 2, 11, u"待添加_12_2_11", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 2, 12, u"待添加_12_2_12", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 2, 13, u"待添加_12_2_13", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 3, 1, u"待添加_12_3_1", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 3, 2, u"待添加_12_3_2", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 3, 3, u"待添加_12_3_3", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 3, 4, u"待添加_12_3_4", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 3, 5, u"待添加_12_3_5", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 3, 6, u"待添加_12_3_6", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 3, 7, u"待添加_12_3_7", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 3, 8, u"待添加_12_3_8", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 3, 9, u"待添加_12_3_9", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 3, 10, u"待添加_12_3_10", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 3, 11, u"待添加_12_3_11", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 3, 12, u"待添加_12_3_12", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 3, 13, u"待添加_12_3_13", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 4, 1, u"待添加_12_4_1", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 4, 2, u"待添加_12_4_2", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 4, 3, u"待添加_12_4_3", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 4, 4, u"待添加_12_4_4", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 4, 5, u"待添加_12_4_5", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 4, 6, u"待添加_12_4_6", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 4, 7, u"待添加_12_4_7", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 4, 8, u"待添加_12_4_8", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 4, 9, u"待添加_12_4_9", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 4, 10, u"待添加_12_4_10", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 4, 11, u"待添加_12_4_11", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 4, 12, u"待添加_12_4_12", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 4, 13, u"待添加_12_4_13", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 5, 1, u"待添加_12_5_1", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 5, 2, u"待添加_12_5_2", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 5, 3, u"待添加_12_5_3", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 5, 4, u"待添加_12_5_4", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 5, 5, u"待添加_12_5_5", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 5, 6, u"待添加_12_5_6", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 5, 7, u"待添加_12_5_7", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 5, 8, u"待添加_12_5_8", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 5, 9, u"待添加_12_5_9", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 5, 10, u"待添加_12_5_10", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 5, 11, u"待添加_12_5_11", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 5, 12, u"待添加_12_5_12", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 5, 13, u"待添加_12_5_13", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 6, 1, u"待添加_12_6_1", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 6, 2, u"待添加_12_6_2", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 6, 3, u"待添加_12_6_3", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 6, 4, u"待添加_12_6_4", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 6, 5, u"待添加_12_6_5", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 6, 6, u"待添加_12_6_6", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 6, 7, u"待添加_12_6_7", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 6, 8, u"待添加_12_6_8", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 6, 9, u"待添加_12_6_9", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 6, 10, u"待添加_12_6_10", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 6, 11, u"待添加_12_6_11", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 6, 12, u"待添加_12_6_12", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
    {12, 6, 13, u"待添加_12_6_13", u"待添加", Action::Placeholder, nullptr, nullptr, FileOffered::AsDesigned,
     nullptr},
};

struct PageGrid
{
    int buttonSize;
    std::array<int, 13> columns;
    std::array<int, 6> rows;
};

// Page 0 and the Adobe page have their own grids; every other page uses the small one.
constexpr PageGrid commonGrid{128, {8, 165, 321, 482, 633, 788}, {37, 199, 365}};
constexpr PageGrid adobeGrid{120, {41, 188, 337, 487, 635, 780}, {13, 142, 270, 400}};
constexpr PageGrid smallGrid{
    64, {5, 77, 149, 221, 293, 365, 437, 509, 581, 653, 725, 797, 869}, {8, 91, 174, 257, 339, 423}};

const PageGrid &gridOf(int page)
{
    if (page == 0)
        return commonGrid;
    if (page == AdobePage)
        return adobeGrid;
    return smallGrid;
}

struct AdobeRow
{
    const char16_t *prefix;
    AdobeProduct product;
};

const AdobeRow adobeProducts[] = {
    {u"ps", {u"Ps", u"Adobe Photoshop"}},
    {u"ai", {u"Ai", u"Adobe Illustrator"}},
    {u"pr", {u"Pr", u"Adobe Premiere Pro"}},
    {u"ae", {u"Ae", u"Adobe After Effects"}},
    {u"au", {u"Au", u"Adobe Audition"}},
    {u"me", {u"Me", u"Adobe Media Encoder"}},
    {u"lr", {u"Lr", u"Adobe Lightroom"}},
    {u"id", {u"Id", u"Adobe InDesign"}},
    {u"ch", {u"Ch", u"Adobe Character Animator"}},
    {u"ic", {u"Ic", u"Adobe InCopy"}},
    {u"an", {u"An", u"Adobe Animate"}},
};

const NotesButton notes[] = {
    {u"按钮2", u"首次说明", QRect(8, 57, 64, 16)},
    {u"按钮1", u"功效用法", QRect(75, 57, 64, 16)},
};

QString text(const char16_t *s)
{
    return s ? QString::fromUtf16(s) : QString();
}

} // namespace

std::span<const CatalogueEntry> catalogueEntries()
{
    return entries;
}

const CatalogueEntry *findCatalogueEntry(QStringView name)
{
    for (const CatalogueEntry &e : entries) {
        if (name == QStringView(e.name))
            return &e;
    }
    return nullptr;
}

QRect catalogueButtonRect(const CatalogueEntry &entry)
{
    const PageGrid &grid = gridOf(entry.page);
    return QRect(grid.columns[size_t(entry.column - 1)], grid.rows[size_t(entry.row - 1)], grid.buttonSize,
                 grid.buttonSize);
}

QRect catalogueCaptionRect(const CatalogueEntry &entry)
{
    if (!entry.caption)
        return QRect();
    const QRect button = catalogueButtonRect(entry);
    if (entry.page == 0) {
        // Wide enough for the caption, within the 63 to 88 pixels of the design.
        const qsizetype length = QStringView(entry.caption).size();
        const int width = length <= 3 ? 63 : length <= 5 ? 76 : 88;
        return QRect(button.x() + (button.width() - width) / 2, button.y() + 124, width, 24);
    }
    return QRect(button.x() + 1, button.y() + 60, 63, 24);
}

AdobeProduct adobeProduct(QStringView controlName)
{
    // ps, ps2 and ps3 are the same product; LR, ID, ... are written in capitals.
    QString prefix = controlName.toString().toLower();
    while (!prefix.isEmpty() && prefix.back().isDigit())
        prefix.chop(1);
    for (const AdobeRow &row : adobeProducts) {
        if (prefix == QStringView(row.prefix))
            return row.product;
    }
    return {nullptr, nullptr};
}

QString catalogueAccessibleName(const CatalogueEntry &entry)
{
    if (entry.caption)
        return text(entry.caption);
    if (entry.action == Action::CopyAndOpen)
        return QStringLiteral("复制密码并打开网页");
    const AdobeProduct product = adobeProduct(entry.name);
    const QString name = product.fullName ? text(product.fullName) : text(entry.name);
    return entry.action == Action::Placeholder ? name + QStringLiteral("（待添加）") : name;
}

QString catalogueTileText(const CatalogueEntry &entry)
{
    if (entry.action == Action::Placeholder)
        return QString();
    if (entry.tileText)
        return text(entry.tileText);
    if (entry.action == Action::CopyAndOpen)
        return QStringLiteral("搜");
    if (entry.page == AdobePage) {
        const AdobeProduct product = adobeProduct(entry.name);
        return product.shortName ? text(product.shortName) : QString();
    }
    return text(entry.caption).left(2);
}

QString catalogueAddress(const Config &config, const CatalogueEntry &entry)
{
    if (!entry.configKey)
        return QString();
    return config.string(QStringLiteral("catalogue.") + text(entry.configKey)).trimmed();
}

QString catalogueSha256(const Config &config, const CatalogueEntry &entry)
{
    if (!entry.configKey)
        return QString();
    const QString value =
        config.string(QStringLiteral("catalogue.sha256.") + text(entry.configKey)).trimmed().toLower();
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(value).hasMatch() ? value : QString();
}

QString catalogueClipboardText(const Config &config)
{
    return config.string(u"catalogue.me1_clipboard");
}

std::span<const NotesButton> notesButtons()
{
    return notes;
}

NotesNotice notesNotice(const Config &config, QStringView buttonName)
{
    const QString table = QStringLiteral("catalogue.notes.") + buttonName;
    // One line per item; a multi-line item (a TOML """ string) counts as its lines.
    QStringList lines;
    for (const QString &item : config.stringList(table + QStringLiteral(".body"))) {
        for (QString line : item.split(u'\n')) {
            if (line.endsWith(u'\r'))
                line.chop(1);
            lines << line;
        }
    }
    const qint64 timeout = config.integer(table + QStringLiteral(".timeout_ms"), NotesTimeoutMs);
    return {config.string(table + QStringLiteral(".title")), lines.join(QStringLiteral("\r\n")),
            timeout >= 1 && timeout <= 3600000 ? int(timeout) : NotesTimeoutMs};
}

} // namespace launcher
