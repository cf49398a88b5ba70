-- Game settings the scripts share; the loading screen runs this file with the language tables.
GameConfig = {
    name = "Brakmor demo",
    -- Default language index when the player has chosen none (1 = English).
    defaultLanguage = 1,
}
