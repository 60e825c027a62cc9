#pragma once

namespace bs {

// Stable error codes of the backend API. Clients may branch on them; the text a player sees is
// the report, never the code alone. Codes are only ever added, never renamed.
struct ErrorCode {
    // The request itself
    static constexpr const char* MalformedRequest = "MalformedRequest";  // not a JSON object
    static constexpr const char* InvalidField = "InvalidField";          // a field of the wrong type or range
    static constexpr const char* BodyTooLarge = "BodyTooLarge";
    static constexpr const char* UnknownOperation = "UnknownOperation";
    static constexpr const char* IdempotencyKeyReused =
        "IdempotencyKeyReused";  // the key came with another request
    // Sessions and logins
    static constexpr const char* NotSignedIn = "NotSignedIn";  // no or unknown ticket
    static constexpr const char* TicketExpired = "TicketExpired";
    static constexpr const char* Forbidden = "Forbidden";  // another player's data
    static constexpr const char* AccountNotFound = "AccountNotFound";
    static constexpr const char* TitleMismatch = "TitleMismatch";
    static constexpr const char* SocialTokenRefused = "SocialTokenRefused";
    static constexpr const char* SocialUnavailable = "SocialUnavailable";
    // Profile
    static constexpr const char* NameInvalid = "NameInvalid";
    static constexpr const char* NameTaken = "NameTaken";
    static constexpr const char* OwnershipRefused = "OwnershipRefused";
    // Economy
    static constexpr const char* StoreNotFound = "StoreNotFound";
    static constexpr const char* ItemNotFound = "ItemNotFound";
    static constexpr const char* CurrencyMismatch = "CurrencyMismatch";
    static constexpr const char* PriceMismatch = "PriceMismatch";
    static constexpr const char* InsufficientFunds = "InsufficientFunds";
    static constexpr const char* AlreadyOwned = "AlreadyOwned";
    static constexpr const char* CatalogNotFound = "CatalogNotFound";
    static constexpr const char* ItemNotInInventory = "ItemNotInInventory";
    static constexpr const char* CharacterNameMismatch = "CharacterNameMismatch";
    static constexpr const char* CharacterNotGranted = "CharacterNotGranted";
    static constexpr const char* CouponInvalid = "CouponInvalid";
    static constexpr const char* CouponUsedUp = "CouponUsedUp";
    static constexpr const char* CouponAlreadyRedeemed = "CouponAlreadyRedeemed";
    // Server functions, statistics, tokens
    static constexpr const char* FunctionNotFound = "FunctionNotFound";
    static constexpr const char* InvalidArgument = "InvalidArgument";
    static constexpr const char* StatisticNotFound = "StatisticNotFound";
    static constexpr const char* ApplicationMismatch = "ApplicationMismatch";
    static constexpr const char* NoRoomServer = "NoRoomServer";
    // The service
    static constexpr const char* StorageUnavailable = "StorageUnavailable";
    static constexpr const char* ServerBusy = "ServerBusy";  // too many requests waiting; try again
    static constexpr const char* Internal = "Internal";
    // Client side only: no answer came
    static constexpr const char* Unreachable = "Unreachable";
    static constexpr const char* BadAnswer = "BadAnswer";
};

}  // namespace bs
