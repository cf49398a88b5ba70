-- Game settings the scripts share; the loading screen runs this file with the language tables.
GameConfig = {
    name = "Brakmor demo",
    -- Default language index when the player has chosen none (1 = English).
    defaultLanguage = 1,
}

-- The loading screen runs this file while the update goes on: the demo's picture of it.
require("Demo.Pictures").WatchLoadingScreen()
