-- The battle test's map screen: a world map under the fog of war, a proxy walking a path that
-- clears the fog behind it, the route drawn as a line, a skinned hero posed at the path's end
-- casting a burst of sparks, seen through a tilted orthographic camera. When it stands it
-- writes a screenshot ("battle-map.png") and the fog's own pictures ("battle-map-fog.png",
-- "battle-map-blended.png") into the home's files/, then clears the stage for what follows.

local MapShowcase = {}

local function log(text) Util.Log("demo: map: " .. text) end

-- The map in world units (x east, z north, the ground at y 0).
local MAP_W, MAP_H = 192, 108
-- The proxy's route across it.
local ROUTE = {
    { 30, 18 }, { 52, 30 }, { 70, 58 }, { 104, 64 }, { 132, 50 }, { 150, 62 }, { 152, 76 },
}
-- World units the proxy walks per frame.
local STEP = 0.7

local keep = {}   -- textures, meshes and materials the scene uses, alive while it stands
local objects = {} -- the scene's objects, destroyed at the end

local function track(go) objects[#objects + 1] = go return go end

local function clamp01(v) return v < 0 and 0 or (v > 1 and 1 or v) end

-- A small deterministic noise in 0..1, so the map looks the same every run.
local function noise(x, y)
    local n = math.sin(x * 12.9898 + y * 78.233) * 43758.5453
    return n - math.floor(n)
end

-- The ground: meadows with darker patches, a river winding north and a sandy road.
local function groundTexture()
    local w, h = 192, 108
    local tex = Texture2D.new(w, h)
    tex.filterMode = 1
    tex.wrapMode = 1
    for py = 0, h - 1 do
        -- Texture rows run from the top: row 0 is the map's north edge.
        local z = (h - 1 - py) + 0.5
        for px = 0, w - 1 do
            local x = px + 0.5
            local patch = 0.5 + 0.25 * math.sin(x * 0.11) * math.cos(z * 0.13)
                + 0.15 * math.sin((x + z) * 0.05)
            local grain = noise(px, py) * 0.08
            local r, g, b = 0.30 + 0.12 * patch + grain, 0.50 + 0.18 * patch + grain, 0.22 + grain
            -- The river: a band around a wavy line running south to north.
            local riverX = 118 + 10 * math.sin(z * 0.09)
            local d = math.abs(x - riverX)
            if d < 4.5 then
                r, g, b = 0.18, 0.38 + 0.1 * (1 - d / 4.5), 0.62 + grain
            elseif d < 6 then
                r, g, b = 0.62, 0.58, 0.40
            end
            -- A road from the south-west, bending east.
            local roadZ = 20 + x * 0.28 + 6 * math.sin(x * 0.05)
            if math.abs(z - roadZ) < 1.6 and d >= 6 then
                r, g, b = 0.70 + grain, 0.60 + grain, 0.42
            end
            tex:SetPixel(px, py, Color.new(clamp01(r), clamp01(g), clamp01(b), 1))
        end
    end
    return tex
end

-- A round soft dot: alpha 1 at the centre falling to 0 at the rim, in `color`.
local function dotTexture(size, color)
    local tex = Texture2D.new(size, size)
    tex.filterMode = 1
    tex.wrapMode = 1
    local c = (size - 1) / 2
    for y = 0, size - 1 do
        for x = 0, size - 1 do
            local d = math.sqrt((x - c) ^ 2 + (y - c) ^ 2) / (c + 0.5)
            local a = clamp01(1 - d)
            tex:SetPixel(x, y, Color.new(color.r, color.g, color.b, a * a * (3 - 2 * a)))
        end
    end
    return tex
end

-- A flat rectangle on the ground from (x0, z0) to (x1, z1), uv 0..1 from its south-west.
local function groundMesh(x0, z0, x1, z1, y)
    local m = Mesh.new()
    m.vertices = {
        Vector3.new(x0, y, z0), Vector3.new(x1, y, z0), Vector3.new(x1, y, z1), Vector3.new(x0, y, z1),
    }
    m.uv = { Vector2.new(0, 0), Vector2.new(1, 0), Vector2.new(1, 1), Vector2.new(0, 1) }
    m.triangles = { 0, 2, 1, 0, 3, 2 }
    return m
end

local function place(name, mesh, material)
    local go = track(GameObject.new(name))
    go:AddComponent("MeshFilter").sharedMesh = mesh
    go:AddComponent("MeshRenderer").sharedMaterial = material
    keep[#keep + 1] = mesh
    keep[#keep + 1] = material
    return go
end

local function makeCamera()
    local go = track(GameObject.new("Map Camera"))
    go.tag = "MainCamera"
    local cam = go:AddComponent("Camera")
    cam.orthographic = true
    -- 88 units of height in view: the tilted map fills it from edge to edge.
    cam.orthographicSize = 44
    cam.nearClipPlane = 1
    cam.farClipPlane = 1000
    cam.clearFlags = CameraClearFlags.SolidColor
    cam.backgroundColor = Color.new(0.06, 0.07, 0.1, 1)
    -- Tilted 55° down, looking north at the map's centre from 500 away.
    go.transform.rotation = Quaternion.Euler(55, 0, 0)
    local f = go.transform:TransformDirection(Vector3.new(0, 0, 1))
    local centre = Vector3.new(MAP_W / 2, 0, MAP_H / 2)
    go.transform.position = Vector3.new(centre.x - f.x * 500, centre.y - f.y * 500, centre.z - f.z * 500)
    return cam
end

-- The fog plane: a 10 × 10 plane FogRender scales over the map, uv 0..1 from its south-west.
local function makeFog()
    local go = track(GameObject.new("Fog"))
    -- Built inactive, so the plane wakes with its brush already given.
    go:SetActive(false)
    local m = Mesh.new()
    m.vertices = { Vector3.new(-5, 0, -5), Vector3.new(5, 0, -5), Vector3.new(5, 0, 5), Vector3.new(-5, 0, 5) }
    m.uv = { Vector2.new(0, 0), Vector2.new(1, 0), Vector2.new(1, 1), Vector2.new(0, 1) }
    m.triangles = { 0, 2, 1, 0, 3, 2 }
    keep[#keep + 1] = m
    go:AddComponent("MeshFilter").sharedMesh = m
    local mat = Material.new(Shader.Find("Custom/FogOfWar"))
    mat.renderQueue = 3000
    -- Night-blue fog, thick but not quite opaque, so the land shows faintly beneath.
    mat:SetColor("_Color", Color.new(0.07, 0.09, 0.16, 0.93))
    keep[#keep + 1] = mat
    go:AddComponent("MeshRenderer").sharedMaterial = mat
    local fog = go:AddComponent("FogRender")
    -- The brush: a soft disc, opaque (fully cleared) in its middle.
    local brush = dotTexture(26, Color.new(0, 0, 0, 1))
    keep[#keep + 1] = brush
    fog.blobTex = brush
    -- The first pass clears around the proxy's start, not the map's corner.
    fog.proxyPosition = Vector2.new(ROUTE[1][1] / MAP_W, ROUTE[1][2] / MAP_H)
    go:SetActive(true)
    fog:Init(Vector2.new(MAP_W, MAP_H))
    return fog
end

-- A box of the hero: 24 corners (4 a face, each face its own shade so the unlit box reads as
-- solid), all carried by one bone.
-- `bone` counts from 1 as the `bones` list does.
local function addBox(parts, bone, cx, cy, cz, sx, sy, sz, color)
    local hx, hy, hz = sx / 2, sy / 2, sz / 2
    local faces = {
        -- normal, shade, four corners
        { 0.62, { { -1, -1, 1 }, { 1, -1, 1 }, { 1, 1, 1 }, { -1, 1, 1 } } },     -- north (away)
        { 1.00, { { 1, -1, -1 }, { -1, -1, -1 }, { -1, 1, -1 }, { 1, 1, -1 } } }, -- south (camera)
        { 0.78, { { -1, -1, -1 }, { -1, -1, 1 }, { -1, 1, 1 }, { -1, 1, -1 } } }, -- west
        { 0.70, { { 1, -1, 1 }, { 1, -1, -1 }, { 1, 1, -1 }, { 1, 1, 1 } } },     -- east
        { 1.12, { { -1, 1, -1 }, { -1, 1, 1 }, { 1, 1, 1 }, { 1, 1, -1 } } },     -- top
        { 0.45, { { -1, -1, 1 }, { -1, -1, -1 }, { 1, -1, -1 }, { 1, -1, 1 } } }, -- bottom
    }
    for _, face in ipairs(faces) do
        local shade = face[1]
        local base = #parts.vertices
        for _, k in ipairs(face[2]) do
            parts.vertices[#parts.vertices + 1] = Vector3.new(cx + k[1] * hx, cy + k[2] * hy, cz + k[3] * hz)
            parts.colors[#parts.colors + 1] =
                Color.new(clamp01(color[1] * shade), clamp01(color[2] * shade), clamp01(color[3] * shade), 1)
            local w = BoneWeight.new()
            w.boneIndex0 = bone - 1
            w.weight0 = 1
            parts.weights[#parts.weights + 1] = w
        end
        for _, i in ipairs({ 0, 1, 2, 2, 3, 0 }) do parts.triangles[#parts.triangles + 1] = base + i end
    end
end

-- The hero: seven bones (hips, torso, head, arms, legs), one box mesh they pose, standing at
-- `at` and raising the staff arm.
local function makeHero(at)
    local root = track(GameObject.new("Hero"))
    root.transform.position = at
    -- A hero stands out on the map: twice a man's size.
    root.transform.localScale = Vector3.new(2, 2, 2)
    -- Bones: name, parent index, position in the model at rest.
    local layout = {
        { "Hips", 0, 0, 4, 0 }, { "Torso", 1, 0, 4, 0 }, { "Head", 2, 0, 7.5, 0 },
        { "ArmL", 2, -1.9, 7.2, 0 }, { "ArmR", 2, 1.9, 7.2, 0 },
        { "LegL", 1, -0.8, 4, 0 }, { "LegR", 1, 0.8, 4, 0 },
    }
    local bones, bindposes = {}, {}
    for i, b in ipairs(layout) do
        local go = GameObject.new(b[1])
        local parent = b[2] == 0 and root.transform or bones[b[2]]
        go.transform:SetParent(parent, false)
        local px, py, pz = b[3], b[4], b[5]
        if b[2] ~= 0 then
            local p = layout[b[2]]
            px, py, pz = px - p[3], py - p[4], pz - p[5]
        end
        go.transform.localPosition = Vector3.new(px, py, pz)
        bones[i] = go.transform
        bindposes[i] = Matrix4x4.Translate(Vector3.new(-b[3], -b[4], -b[5]))
    end
    local parts = { vertices = {}, colors = {}, weights = {}, triangles = {} }
    local steel, cloth, skin, boot = { 0.62, 0.66, 0.74 }, { 0.72, 0.16, 0.14 }, { 0.93, 0.76, 0.6 },
        { 0.33, 0.22, 0.14 }
    addBox(parts, 2, 0, 5.8, 0, 2.8, 3.4, 1.6, cloth)    -- torso, its top inside the shoulders
    addBox(parts, 2, 0, 7.45, 0, 3.2, 0.5, 1.8, steel)   -- shoulders
    addBox(parts, 3, 0, 8.5, 0, 1.7, 1.8, 1.7, skin)     -- head
    addBox(parts, 3, 0, 9.55, 0, 1.9, 0.45, 1.9, steel)  -- helmet
    addBox(parts, 4, -1.9, 5.6, 0, 0.9, 3.4, 0.9, cloth) -- left arm
    addBox(parts, 5, 1.9, 5.6, 0, 0.9, 3.4, 0.9, cloth)  -- right arm
    addBox(parts, 5, 1.9, 2.5, 0, 0.35, 6.5, 0.35, boot) -- the staff, in the right hand
    addBox(parts, 5, 1.9, -0.9, 0, 0.9, 0.9, 0.9, { 1.0, 0.85, 0.3 }) -- its crystal
    addBox(parts, 6, -0.8, 2.0, 0, 1.1, 4.0, 1.2, steel) -- left leg
    addBox(parts, 7, 0.8, 2.0, 0, 1.1, 4.0, 1.2, steel)  -- right leg
    addBox(parts, 6, -0.8, 0.25, -0.2, 1.2, 0.5, 1.6, boot)
    addBox(parts, 7, 0.8, 0.25, -0.2, 1.2, 0.5, 1.6, boot)
    local mesh = Mesh.new()
    mesh.vertices = parts.vertices
    mesh.colors = parts.colors
    mesh.triangles = parts.triangles
    mesh.bindposes = bindposes
    mesh.boneWeights = parts.weights
    keep[#keep + 1] = mesh
    local smr = root:AddComponent("SkinnedMeshRenderer")
    smr.sharedMesh = mesh
    smr.bones = bones
    smr.rootBone = bones[1]
    local mat = Material.new(Shader.Find("Unlit/VertexColor"))
    keep[#keep + 1] = mat
    smr.sharedMaterial = mat
    -- The pose: the staff arm raised high, the other swung back, one leg forward, the body
    -- turned a little towards the burst.
    bones[2].localRotation = Quaternion.Euler(0, -12, 0)
    bones[3].localRotation = Quaternion.Euler(8, 10, 0)
    bones[5].localRotation = Quaternion.Euler(0, 0, 160)
    bones[4].localRotation = Quaternion.Euler(-30, 0, -18)
    bones[6].localRotation = Quaternion.Euler(-24, 0, 0)
    bones[7].localRotation = Quaternion.Euler(20, 0, 0)
    return root
end

local function makeBurst(at)
    local go = track(GameObject.new("Sparks"))
    go.transform.position = at
    local ps = go:AddComponent("ParticleSystem")
    ps.playOnAwake = false
    ps.loop = false
    ps.duration = 1
    ps.startLifetime = 1.5
    ps.startSpeed = 26
    ps.startSize = 3.2
    ps.startColor = Color.new(1, 0.62, 0.22, 1)
    ps.shapeRadius = 0.5
    ps.emissionRate = 0
    ps.useAutoRandomSeed = false
    ps.randomSeed = 7
    ps.bursts = { ParticleBurst.new(0, 90) }
    local mat = Material.new(Shader.Find("Particles/Additive"))
    mat.renderQueue = 3100
    local dot = dotTexture(16, Color.new(1, 1, 1, 1))
    mat.mainTexture = dot
    keep[#keep + 1] = dot
    keep[#keep + 1] = mat
    go:AddComponent("ParticleSystemRenderer").sharedMaterial = mat
    return ps
end

local function makeRoute()
    local go = track(GameObject.new("Route"))
    local line = go:AddComponent("LineRenderer")
    line.useWorldSpace = true
    line.startWidth = 1.4
    line.endWidth = 1.4
    line.startColor = Color.new(1, 0.9, 0.35, 1)
    line.endColor = Color.new(1, 0.55, 0.15, 1)
    local mat = Material.new(Shader.Find("Sprites/Default"))
    mat.renderQueue = 3000
    keep[#keep + 1] = mat
    line.sharedMaterial = mat
    return line
end

local function waitFrames(n)
    for _ = 1, n do coroutine.step() end
end

-- Builds the map, walks the proxy along the route while the fog clears, poses the hero at its
-- end, fires the burst and writes the pictures. Returns when the stage is cleared again.
function MapShowcase.Play()
    local cam = makeCamera()
    local ground = Material.new(Shader.Find("Unlit/Texture"))
    ground.renderQueue = 2000
    ground.mainTexture = groundTexture()
    keep[#keep + 1] = ground.mainTexture
    place("Ground", groundMesh(0, 0, MAP_W, MAP_H, 0), ground)
    local fog = makeFog()
    local line = makeRoute()

    -- Walk: one step a frame; the fog routine clears around each new proxy position.
    local walked = { Vector3.new(ROUTE[1][1], 0.4, ROUTE[1][2]) }
    local pos = { ROUTE[1][1], ROUTE[1][2] }
    local steps = 0
    fog:SetProxyPosition(Vector3.new(pos[1], 0, pos[2]))
    for i = 2, #ROUTE do
        local tx, tz = ROUTE[i][1], ROUTE[i][2]
        while true do
            local dx, dz = tx - pos[1], tz - pos[2]
            local d = math.sqrt(dx * dx + dz * dz)
            if d <= STEP then
                pos = { tx, tz }
            else
                pos = { pos[1] + dx / d * STEP, pos[2] + dz / d * STEP }
            end
            fog:SetProxyPosition(Vector3.new(pos[1], 0, pos[2]))
            steps = steps + 1
            local points = {}
            for k, p in ipairs(walked) do points[k] = p end
            points[#points + 1] = Vector3.new(pos[1], 0.4, pos[2])
            line:SetPositions(points)
            coroutine.step()
            if d <= STEP then break end
        end
        walked[#walked + 1] = Vector3.new(tx, 0.4, tz)
    end
    log("the proxy walked " .. #ROUTE .. " waypoints in " .. steps .. " frames")
    -- Let the last clearing passes finish.
    waitFrames(40)

    -- The hero stands where the last leg turned north, so the cleared ground beyond reaches
    -- up behind him (the fog plane hangs above the map and would veil his head otherwise).
    local stand = ROUTE[#ROUTE - 1]
    makeHero(Vector3.new(stand[1], 0, stand[2]))
    local burst = makeBurst(Vector3.new(stand[1] + 15, 4, stand[2] + 6))
    burst:Play()
    waitFrames(14)

    ScreenCapture.CaptureScreenshot("battle-map.png")
    coroutine.step()
    if fog:WritePictures("battle-map") then
        log("fog pictures written: battle-map-fog.png, battle-map-blended.png")
    end
    log("screenshot written: " .. Application.persistentDataPath .. "/battle-map.png ("
        .. cam.pixelWidth .. " x " .. cam.pixelHeight .. ")")

    for _, go in ipairs(objects) do GameObject.Destroy(go) end
    objects, keep = {}, {}
    coroutine.step()
    log("showcase done")
end

function MapShowcase.Run()
    coroutine.start(function()
        local ok, err = pcall(MapShowcase.Play)
        if not ok then Util.LogError("demo: map: FAILED: " .. tostring(err)) end
    end)
end

return MapShowcase
