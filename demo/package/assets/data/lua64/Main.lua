-- Placeholder entry script of the demo game: the scripting layer runs it once it exists.
Main = function()
    print("demo: Main")
end
