// The Photos library of a backup (CameraRollDomain Media/PhotoData/Photos.sqlite): what it knows
// of each picture and video of the camera roll beyond the file itself. Its main table is
// ZGENERICASSET up to iOS 13 and ZASSET from iOS 14; columns, the additional-attributes table and
// the album join table (Z_<n>ASSETS, whose numbers change with every release) are found at run
// time, never by a version number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumidex {

struct PhotoAsset
{
    std::string directory;          // ZDIRECTORY, "DCIM/100APPLE"
    std::string fileName;           // ZFILENAME, "IMG_0001.HEIC"
    std::string dateTaken;          // local date text of ZDATECREATED; empty when unset
    std::int64_t width = 0;         // ZWIDTH, pixels; 0 when unknown
    std::int64_t height = 0;        // ZHEIGHT
    bool favorite = false;          // ZFAVORITE
    bool hidden = false;            // ZHIDDEN
    bool trashed = false;           // ZTRASHEDSTATE = 1: in "Recently Deleted"
    std::string trashedDate;        // local date text of ZTRASHEDDATE; empty when unset
    std::optional<double> latitude; // both set, or neither; -180 (no place) and NULL give none
    std::optional<double> longitude;
    std::string originalFileName;    // ZADDITIONALASSETATTRIBUTES.ZORIGINALFILENAME
    std::vector<std::string> albums; // titles of the albums that hold it, in title order
    bool live = false;               // ZKINDSUBTYPE = 2 or ZPLAYBACKSTYLE = 3
};

// Replaces `assets` with every asset row of the library that names a file (ZDIRECTORY and
// ZFILENAME set, neither empty), in the table's order (Z_PK). The backup file of an asset is
// CameraRollDomain "Media/" + directory + "/" + fileName; both are the store's text, never a
// checked path. Returns 0; the open code of the database (a missing file: SQLITE_CANTOPEN);
// result::SqlFailed when neither asset table is there, or the table lacks either name column
// (also for a file that is no database), or a statement fails (the assets read before are kept;
// a failing album statement leaves the assets read whole, with albums at most in part);
// result::Stopped or result::ReadLimitReached from the calling thread's read scope, with the
// rows read before kept. A missing optional column or table (attributes, the album join table)
// leaves its fields empty.
std::int32_t readPhotoLibrary(const std::string& path, std::vector<PhotoAsset>& assets);

} // namespace lumidex
