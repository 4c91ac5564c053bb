// The summary keys in the order iTunes writes them; values the device leaves out are left out.
#include "device/InfoPlistBuilder.h"

#include "device/LockdownValues.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace lumidex {

namespace {

// Read from "/iTunes_Control/iTunes/" into "iTunes Files". Any of them that is missing, empty or
// larger than largestSummaryFile is left out.
constexpr const char* iTunesFileNames[] = {"ApertureAlbumPrefs", "IC-Info.sidb",         "IC-Info.sidv",
                                           "PhotosFolderAlbums", "PhotosFolderName",     "PhotosFolderPrefs",
                                           "iPhotoAlbumPrefs",   "iTunesApplicationIDs", "iTunesPrefs",
                                           "iTunesPrefs.plist"};

// Seconds between 1970-01-01 and 2001-01-01, where property-list dates count from.
constexpr std::int64_t propertyListEpoch = 978307200;

// The file's size from its information ("st_size" as decimal text); 0 when unknown.
std::uint64_t deviceFileSize(afc_client_t fileService, const std::string& path)
{
    char** information = nullptr;
    if (afc_get_file_info(fileService, path.c_str(), &information) != AFC_E_SUCCESS || !information) {
        return 0;
    }
    std::uint64_t size = 0;
    // The information is a flat list of name and value pairs ending in a null entry; the loop
    // stops at the first pair that lacks a name or a value.
    for (char** entry = information; entry[0] && entry[1]; entry += 2) {
        // A value that does not start with a digit leaves the size at 0, which readDeviceFile
        // treats as unreadable.
        if (std::strcmp(entry[0], "st_size") == 0 && std::isdigit(static_cast<unsigned char>(entry[1][0]))) {
            size = std::strtoull(entry[1], nullptr, 10);
        }
    }
    afc_dictionary_free(information);
    return size;
}

// Copies the lockdown value of `key` when it is there and not oversized text.
void copyValue(plist_t summary, const char* name, plist_t values, const char* key)
{
    plist_t value = plist_dict_get_item(values, key);
    if (!value) {
        return;
    }
    // Values that are not text are copied whatever their size; only text longer than
    // longestDeviceText is refused.
    if (plist_get_node_type(value) == PLIST_STRING && !boundedText(value)) {
        return;
    }
    // A copy is inserted because the caller frees values while the summary keeps its own node.
    plist_dict_set_item(summary, name, plist_copy(value));
}

plist_t currentDate()
{
    const auto sinceUnixEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto microseconds = std::chrono::duration_cast<std::chrono::microseconds>(sinceUnixEpoch).count();
    // For example, 1,000,000,000.5 seconds after 1970 gives 1,000,000,000 − 978,307,200 =
    // 21,692,800 seconds and 500,000 microseconds.
    const std::int64_t seconds = microseconds / 1000000 - propertyListEpoch;
    return plist_new_date(static_cast<std::int32_t>(seconds),
                          static_cast<std::int32_t>(microseconds % 1000000));
}

plist_t iTunesFiles(afc_client_t fileService)
{
    plist_t files = plist_new_dict();
    for (const char* name : iTunesFileNames) {
        std::string contents;
        // readDeviceFile clears contents on every call, so each name starts from an empty buffer.
        if (readDeviceFile(fileService, std::string("/iTunes_Control/iTunes/") + name, contents)) {
            plist_dict_set_item(files, name, plist_new_data(contents.data(), contents.size()));
        }
    }
    return files;
}

} // namespace

bool readDeviceFile(afc_client_t fileService, const std::string& path, std::string& contents)
{
    contents.clear();
    if (!fileService) {
        return false;
    }
    const std::uint64_t size = deviceFileSize(fileService, path);
    // A size of 0 also covers a file whose information could not be read.
    if (size == 0 || size > largestSummaryFile) {
        return false;
    }
    std::uint64_t handle = 0;
    if (afc_file_open(fileService, path.c_str(), AFC_FOPEN_RDONLY, &handle) != AFC_E_SUCCESS) {
        return false;
    }
    contents.resize(size);
    std::uint64_t received = 0;
    while (received < size) {
        std::uint32_t read = 0;
        const std::uint32_t wanted =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(size - received, 65536));
        if (afc_file_read(fileService, handle, contents.data() + received, wanted, &read) != AFC_E_SUCCESS ||
            read == 0) {
            break;
        }
        // Clamping to wanted keeps received from passing size if the library reports more bytes
        // than were asked for.
        received += std::min<std::uint64_t>(read, wanted);
    }
    afc_file_close(fileService, handle);
    if (received != size) {
        contents.clear();
        return false;
    }
    return true;
}

plist_t buildInfoPlist(const std::string& udid, lockdownd_client_t lockdown, afc_client_t fileService)
{
    // Without the root dictionary no summary is built, and the caller gets null.
    plist_t values = lockdownDictionary(lockdown, nullptr);
    if (!values) {
        return nullptr;
    }
    plist_t summary = plist_new_dict();
    copyValue(summary, "Build Version", values, "BuildVersion");
    copyValue(summary, "Device Name", values, "DeviceName");
    // Display Name repeats the device name.
    copyValue(summary, "Display Name", values, "DeviceName");
    // GUID is always the fixed text "---".
    plist_dict_set_item(summary, "GUID", plist_new_string("---"));
    copyValue(summary, "ICCID", values, "IntegratedCircuitCardIdentity");
    copyValue(summary, "IMEI", values, "InternationalMobileEquipmentIdentity");
    plist_dict_set_item(summary, "Last Backup Date", currentDate());
    // The phone number is checked as bounded text first, because copyValue on its own would copy a
    // value that is not text without any check.
    if (boundedText(plist_dict_get_item(values, "PhoneNumber"))) {
        copyValue(summary, "Phone Number", values, "PhoneNumber");
    }
    copyValue(summary, "Product Type", values, "ProductType");
    copyValue(summary, "Product Version", values, "ProductVersion");
    copyValue(summary, "Serial Number", values, "SerialNumber");
    plist_dict_set_item(summary, "Target Identifier", plist_new_string(udid.c_str()));
    plist_dict_set_item(summary, "Target Type", plist_new_string("Device"));
    std::string upperUdid = udid;
    // Each byte is uppercased, so "abc-12" becomes "ABC-12" for Unique Identifier, while Target
    // Identifier keeps the case as given.
    std::transform(upperUdid.begin(), upperUdid.end(), upperUdid.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    plist_dict_set_item(summary, "Unique Identifier", plist_new_string(upperUdid.c_str()));
    std::string books;
    if (readDeviceFile(fileService, "/Books/iBooksData2.plist", books)) {
        plist_dict_set_item(summary, "iBooks Data 2", plist_new_data(books.data(), books.size()));
    }
    // "iTunes Files" is added even when no file could be read, as an empty dictionary.
    plist_dict_set_item(summary, "iTunes Files", iTunesFiles(fileService));
    plist_t settings = lockdownDictionary(lockdown, "com.apple.iTunes");
    // An empty dictionary stands in when the com.apple.iTunes domain cannot be read. Each inserted
    // node belongs to the summary from then on, so only values is freed here.
    plist_dict_set_item(summary, "iTunes Settings", settings ? settings : plist_new_dict());
    // The iTunes version is fixed text; nothing is read to get it.
    plist_dict_set_item(summary, "iTunes Version", plist_new_string("10.0.1"));
    plist_free(values);
    return summary;
}

} // namespace lumidex
