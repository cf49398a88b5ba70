-- The platform services on the stand-in phone, shown by the battle test: a Google sign-in
-- through the host, the store's prices, a purchase the script verifies and confirms itself
-- (the shell never grants one), and a rewarded ad. Every answer comes from the device profile
-- (docs/device-profile.md); docs/demo.md shows profiles that make them fail. Every wait is
-- bounded, so a missing answer is reported instead of hanging.

local cjson = require("cjson")

local PlatformShowcase = {}

local function log(text) Util.Log("demo: platform: " .. text) end

local function waitUntil(cond, frames)
    for _ = 1, frames do
        if cond() then return true end
        coroutine.step()
    end
    return cond()
end

local PRODUCT = "gem_pack_small"

local function signIn()
    local routine = GoogleSignInManager.LoginGoogle()
    if not waitUntil(function() return routine:IsDone() end, 120) then
        -- No answer came: the scripts give up waiting (and could call LoginGoogle again).
        GoogleSignInManager.isLogging = false
        log("Google sign-in: no answer from the host")
    elseif GoogleSignInManager.LoggedIn then
        log("Google sign-in: signed in as " .. GoogleSignInManager.userId)
    else
        log("Google sign-in: not signed in (cancelled or failed)")
    end
end

local function listPrices()
    IAPHelper.InitPriceItems(cjson.encode({ PRODUCT, "gem_pack_large" }))
    waitUntil(function() return IAPHelper.GetLocalPriceString(PRODUCT) ~= nil end, 60)
    for _, id in ipairs({ PRODUCT, "gem_pack_large" }) do
        log("price of " .. id .. ": " .. tostring(IAPHelper.GetLocalPriceString(id) or "not offered"))
    end
end

local function buy()
    local outcome
    IAPHelper.RegisterIAPLuaOnlineNewHandler(function(json)
        local ok, purchase = pcall(cjson.decode, json)
        if not ok or type(purchase) ~= "table" then
            outcome = "the store answered something unreadable"
        elseif purchase.isSuccess and purchase.purchaseToken then
            -- A real game asks its server to verify the purchase; the demo accepts it and
            -- confirms it, so the store stops reporting it.
            IAPHelper.ConfirmPurchaseEx(purchase.productId, purchase.purchaseToken)
            outcome = "bought " .. purchase.productId .. " (order " .. tostring(purchase.orderId)
                .. "), verified and confirmed by the script"
        else
            outcome = "not bought (store answer " .. tostring(purchase.responseCode) .. ": "
                .. tostring(purchase.debugMessage) .. ")"
        end
    end)
    IAPHelper.BuyItemEx(PRODUCT, "demo-order-1", "demo-player")
    if waitUntil(function() return outcome ~= nil end, 120) then
        log("purchase: " .. outcome)
    else
        log("purchase: no answer from the store")
    end
end

local function watchAd()
    local ads = SharpAdvManager.GetInstance()
    ads:Init()
    if not waitUntil(function() return ads:IsVideoAdReady() end, 180) then
        log("rewarded ad: none ready")
        return
    end
    local rewarded
    ads:Play(function(ok) rewarded = ok end)
    if waitUntil(function() return rewarded ~= nil end, 120) then
        log("rewarded ad: " .. (rewarded and "watched, reward granted" or "could not be shown"))
    else
        log("rewarded ad: closed before the reward")
    end
end

function PlatformShowcase.Run()
    if not GameObject.Find("PlatformUtils") then
        GameObject.new("PlatformUtils"):AddComponent("PlatformUtilsSharp")
    end
    coroutine.start(function()
        log("device language " .. PlatformUtilsSharp.GetLocalLanguage() .. ", app version "
            .. PlatformUtilsSharp.GetVersion())
        signIn()
        listPrices()
        buy()
        watchAd()
        log("showcase done")
    end)
end

return PlatformShowcase
