-- The demo's language tables for the loading screen, which runs this file (and config.lua)
-- in its own VM and takes its texts from these three functions. The demo carries English and
-- Simplified Chinese; every other language index shows the English texts.

StrConstants = {}

local texts = {
    [1] = {
        CheckVersion = "Checking update",
        CheckVersionFail = "Please check your network and try again later.[status:100]",
        Btn_Ok = "OK",
        Btn_Cancel = "Cancel",
        BtnLabel_Title = "Warning",
        DownloadUseMobileData = "Currently WIFI is not available, continue to download may incur fee from carrier.",
        Download_Resource_Files = "Downloading resources",
        Downloaded = "Downloaded",
        MD5DownloadErrorInfo = "Download failed, please try again.",
        Decompressing_Files = "Preparing resources",
        UpdateFinish = "Update completed",
        FORCE_UPDATE = "Your client is out of date, please upgrade to the latest version.",
    },
    [5] = {
        CheckVersion = "正在检查更新",
        CheckVersionFail = "请检查您的网络，稍后再试。[状态：100]",
        Btn_Ok = "确定",
        Btn_Cancel = "取消",
        BtnLabel_Title = "系统提示",
        DownloadUseMobileData = "当前处于非wifi环境，继续下载将消耗流量，是否继续？",
        Download_Resource_Files = "下载资源中",
        Downloaded = "下载完成",
        MD5DownloadErrorInfo = "下载失败，请重新尝试。",
        Decompressing_Files = "解压文件中",
        UpdateFinish = "更新完成",
        FORCE_UPDATE = "你的游戏版本太低，请升级至最新版本！",
    },
}

local shortNames = { "En", "Zhtw", "De", "Fr", "Zh", "Ko", "Ru", "Es", "Vi", "Jpn" }

-- System language codes of the device to language indexes.
local bySystemLanguage = {
    [6] = 5, [40] = 5, [14] = 4, [15] = 3, [41] = 2, [22] = 10, [39] = 9, [34] = 8, [30] = 7, [23] = 6,
}

function StrConstants.GetLocalDefaultLan()
    return bySystemLanguage[Application.systemLanguage] or 1
end

-- An unknown key gives the empty text, never an error.
function StrConstants.GetStrSharp(key, lan)
    local strings = texts[lan] or texts[1]
    return strings[key] or texts[1][key] or ""
end

function StrConstants.GetLanShortName(lan)
    return shortNames[lan] or "En"
end
