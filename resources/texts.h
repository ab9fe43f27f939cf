// The program's constant texts, as GBK bytes. Each line shows the text itself
// in a comment; a test checks that the bytes still encode it.
#pragma once

#include <string_view>

namespace texts {

inline constexpr std::string_view caption = "Morvane";

// Main window.
inline constexpr std::string_view openPicture = "\xB4\xF2\xBF\xAA\xCD\xBC\xC6\xAC";  // 打开图片
inline constexpr std::string_view editFreely =
    "\xD7\xD6\xBF\xC9\xD2\xD4\xCB\xE6\xD2\xE2\xB1\xE0\xBC\xAD";  // 字可以随意编辑
inline constexpr std::string_view oneCharacterPerBox =
    "\xBD\xA8\xD2\xE9\xC3\xBF\xB8\xF6\xBF\xD5\xD3\xC3" "1\xB8\xF6\xD7\xD6";  // 建议每个空用1个字
inline constexpr std::string_view glyphYi = "\xD2\xBB";        // 一
inline constexpr std::string_view glyphSheng = "\xC9\xFA";     // 生
inline constexpr std::string_view glyphShi = "\xCA\xC0";       // 世
inline constexpr std::string_view ideographicSpace = "\xA1\xA1";  // U+3000
inline constexpr std::string_view blankFillerBox =
    "\xBF\xD5\xB0\xD7\xCC\xEE\xB3\xE4\xBF\xF2\x0D\x0A"
    "\xC4\xAC\xC8\xCF\xD3\xD0\xCA\xFD\xBE\xDD";  // 空白填充框 CR LF 默认有数据
inline constexpr std::string_view pictureFilter =
    "\xD6\xA7\xB3\xD6\xB5\xC4\xCD\xBC\xCF\xF1\xCE\xC4\xBC\xFE(*.Jpg;*.Bmp;*.Gif;*.Tiff)|"
    "*.Jpg;*.Bmp;*.Gif;*.Tiff|\xCB\xF9\xD3\xD0\xCE\xC4\xBC\xFE(*.*)|*.*";
    // 支持的图像文件(*.Jpg;*.Bmp;*.Gif;*.Tiff)|*.Jpg;*.Bmp;*.Gif;*.Tiff|所有文件(*.*)|*.*
inline constexpr std::string_view start = "\xBF\xAA\xCA\xBC";  // 开始
inline constexpr std::string_view stop = "\xCD\xA3\xD6\xB9";   // 停止

// Notices and status texts.
inline constexpr std::string_view recommendation =
    "\xCD\xC6\xBC\xF6\xD0\xA1\xCD\xBC\xC6\xAC\xA3\xAC\xCD\xC6\xBC\xF6\xC4\xDA\xC8\xDD\xBC\xF2"
    "\xB5\xA5\xCD\xBC\xC6\xAC\xA3\xAC\xD0\xA7\xB9\xFB\xBC\xAB\xBC\xD1";
    // 推荐小图片，推荐内容简单图片，效果极佳
inline constexpr std::string_view recommendationTitle = "\xCD\xC6\xBC\xF6";  // 推荐
inline constexpr std::string_view statusGreyPass =
    "\xD5\xFD\xD4\xDA\xB4\xA6\xC0\xED\xBB\xD2\xB6\xC8...";  // 正在处理灰度...
inline constexpr std::string_view statusCharacterPass =
    "\xD5\xFD\xD4\xDA\xD7\xAA\xBB\xBB\xB3\xC9\xCE\xC4\xB1\xBE...";  // 正在转换成文本...
inline constexpr std::string_view statusFailed = "\xB4\xA6\xC0\xED\xB3\xF6\xB4\xED...";  // 处理出错...
inline constexpr std::string_view statusReady = "\xD7\xBC\xB1\xB8\xCD\xEA\xB1\xCF...";  // 准备完毕...
inline constexpr std::string_view success = "\xB4\xA6\xC0\xED\xB3\xC9\xB9\xA6\xA3\xA1";  // 处理成功！
inline constexpr std::string_view successTitle = "\xCC\xE1\xCA\xBE";                      // 提示

// Result window.
inline constexpr std::string_view saveToFile = "\xB1\xA3\xB4\xE6\xB5\xBD\xCE\xC4\xBC\xFE";  // 保存到文件
inline constexpr std::string_view saveTo = "\xB1\xA3\xB4\xE6\xB5\xBD";                      // 保存到
inline constexpr std::string_view textFilter =
    "\xCE\xC4\xB1\xBE\xCE\xC4\xBC\xFE(*.TXT)|*.TXT|\xCB\xF9\xD3\xD0\xCE\xC4\xBC\xFE(*.*)|*.*";
    // 文本文件(*.TXT)|*.TXT|所有文件(*.*)|*.*
inline constexpr std::string_view textExtension = "Txt";
inline constexpr std::string_view saveFailed =
    "\xB1\xA3\xB4\xE6\xCA\xA7\xB0\xDC\xA3\xAC\xCE\xDE\xB7\xA8\xD0\xB4\xC8\xEB\xCE\xC4\xBC\xFE"
    "\xA3\xBA";  // 保存失败，无法写入文件：
inline constexpr std::string_view errorTitle = "\xB4\xED\xCE\xF3";  // 错误

}  // namespace texts
