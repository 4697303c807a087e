# The ranks of the tree, read by scripts/check-tree.py: every module and every subfolder of the
# system's modules, with its rank and what it may include. An include or a link goes only to
# what the list names, and every name in a list ranks below the one that lists it, so nothing
# is included upwards, sideways or in a cycle. A module's README says the same in its
# "Depends on" line, its folder table or (in KorvaneApp) each subfolder's own README.md.
#
# A test follows what it tests: tests/<Module>/ may include its module, what the module may
# include and the test support under testing/; tests/KorvaneApp/<Sub>/ the same for the subfolder.

# module: (rank, the folder it lives in, what it may include)
MODULES = {
    "Base": (0, "platform/Base", []),
    "Observation": (0, "platform/Observation", []),
    "Concurrency": (1, "platform/Concurrency", ["Base"]),
    "Crypto": (1, "platform/Crypto", ["Base"]),
    "Defaults": (1, "platform/Defaults", ["Base"]),
    "Text": (1, "platform/Text", ["Base"]),
    "Places": (1, "platform/Places", []),
    "ConcurrencyQt": (2, "platform/ConcurrencyQt", ["Concurrency"]),
    "Desktop": (2, "platform/Desktop", ["Defaults", "Text"]),
    "Imaging": (2, "platform/Imaging", ["Concurrency", "Text"]),
    "Keychain": (2, "platform/Keychain", ["Base", "Concurrency"]),
    "Media": (2, "platform/Media", ["Base", "Concurrency"]),
    "Networking": (2, "platform/Networking", ["Base", "Concurrency", "Crypto", "Defaults", "Text"]),
    "UI": (2, "platform/UI", ["Concurrency"]),
    "KorvaneHome": (3, "src/KorvaneHome", ["Base", "Concurrency", "Crypto", "Defaults", "Text"]),
    "testing": (3, "testing", ["Text"]),
    "KorvaneCore": (4, "src/KorvaneCore", ["Base", "Concurrency", "Crypto", "Defaults", "KorvaneHome", "Networking", "Text"]),
    "KorvaneDesktop": (4, "src/KorvaneDesktop", ["Concurrency", "KorvaneHome"]),
    # The other suites' main() does the same.
    "testingMain": (2, "testing/main", ["Concurrency"]),
    "testingCameraEmulator": (4, "testing/CameraEmulator", ["Text", "testing"]),
    "testingCli": (4, "testing/cli", ["Concurrency", "KorvaneHome"]),
    "testingPhotos": (4, "testing/photos", ["Imaging"]),
    # The widget suites' main() sets the allocator as the program does, so that they measure the
    # memory the program would hold.
    "testingQt": (4, "testing/qt", ["Concurrency", "testing"]),
    "testingSftphost": (4, "testing/sftphost", []),
    "KorvaneGraphQL": (5, "src/KorvaneGraphQL", ["Base", "KorvaneCore"]),
    "KorvaneSFTP": (5, "src/KorvaneSFTP", ["Base", "Concurrency", "Crypto", "KorvaneHome", "Text"]),
    "KorvaneCCAPI": (5, "src/KorvaneCCAPI", ["Base", "Concurrency", "Crypto", "KorvaneCore", "KorvaneHome", "Networking", "Text"]),
    "testingClient": (5, "testing/client", ["Base", "Concurrency", "KorvaneCore", "testing"]),
    "testingLocalService": (5, "testing/LocalService",
                            ["Imaging", "KorvaneCore", "KorvaneHome", "Media", "Places", "Text", "testing"]),
    "KorvaneClients": (6, "src/KorvaneClients", ["Base", "Concurrency", "Crypto", "Imaging", "KorvaneCore", "KorvaneGraphQL",
                                         "KorvaneHome", "Media", "Networking", "Observation", "Text"]),
    "KorvaneMigration": (6, "src/KorvaneMigration", ["Base", "Concurrency", "Crypto", "Defaults", "Keychain",
                                                     "KorvaneDesktop", "KorvaneHome", "Text"]),
    "KorvaneTransfer": (6, "src/KorvaneTransfer", ["Base", "Concurrency", "Crypto", "KorvaneCore",
                                                   "KorvaneDesktop", "KorvaneHome", "KorvaneSFTP",
                                                   "Networking", "Text"]),
    # The upload engine's wording: every upload state as the screens and surfaces say it.
    "KorvaneUploadText": (7, "src/KorvaneUploadText", ["KorvaneCore", "KorvaneHome", "KorvaneTransfer",
                                                       "Networking", "Text"]),
    "KorvaneAppCore": (7, "src/KorvaneAppCore", ["Base", "Concurrency", "Crypto", "Defaults", "Imaging", "KorvaneCore", "KorvaneGraphQL",
                                                 "KorvaneHome", "KorvaneClients", "Observation", "Text"]),
    "KorvaneApp": (8, "src/KorvaneApp", ["Base", "Concurrency", "ConcurrencyQt", "Crypto", "Defaults", "Desktop",
                                         "Imaging", "KorvaneAppCore", "KorvaneCCAPI", "KorvaneCore", "KorvaneDesktop",
                                         "KorvaneGraphQL", "KorvaneHome", "KorvaneClients", "KorvaneMigration",
                                         "KorvaneTransfer", "KorvaneUploadText", "Media", "Networking",
                                         "Observation", "Places", "Text", "UI"]),
    # The fakes of the halves tell the notes they are handed in the upload wording's words.
    "testingTransfer": (8, "testing/transfer", ["Concurrency", "KorvaneTransfer", "KorvaneUploadText"]),
    "bench": (9, "bench", ["Concurrency", "ConcurrencyQt", "Defaults", "Imaging", "KorvaneApp", "KorvaneCCAPI", "KorvaneCore",
                           "KorvaneGraphQL", "KorvaneHome", "KorvaneClients",
                           "KorvaneSFTP",
                           "KorvaneTransfer", "KorvaneUploadText", "Networking", "Observation", "Text", "testing",
                           "testingLocalService", "testingCameraEmulator", "testingClient", "testingQt",
                           "testingTransfer"]),
    # The camera emulator's own tests speak to it over loopback.
    "CameraEmulator": (5, "tests/CameraEmulator", ["Text", "testing", "testingCameraEmulator"]),
    # The local service's own tests speak to it over loopback.
    "LocalService": (6, "tests/LocalService", ["Concurrency", "Crypto", "Imaging", "KorvaneCore", "KorvaneGraphQL",
                                               "KorvaneHome", "Networking", "testing", "testingLocalService"]),
    # The end-to-end tests drive the whole program.
    # The service's answers to operations no model sends yet are read with the generated types.
    "EndToEnd": (9, "tests/EndToEnd", ["Concurrency", "Crypto", "Defaults", "Imaging", "KorvaneApp", "KorvaneAppCore",
                                       "KorvaneCore", "KorvaneGraphQL", "KorvaneHome",
                                       "KorvaneClients", "KorvaneSFTP", "KorvaneTransfer", "KorvaneUploadText", "Networking",
                                       "Observation", "Text", "UI", "testing", "testingLocalService", "testingQt"]),
}

# What the tests of a module include beyond what the module may: tests are no library, so
# nothing includes them and they close no cycle.
TESTS = {
    # The enumerations' tests compare the generated names with Text's ASCII case rules.
    "KorvaneGraphQL": ["Text"],
    # The video transfer's end-to-end tests drive the real video upload service of KorvaneClients;
    # the fixtures hand the halves and the hub the upload wording the application hands them.
    "KorvaneTransfer": ["KorvaneClients", "KorvaneUploadText"],
    # The camera log's tests write photo sync lines beside camera lines into the one system log,
    # and the client is tried against the camera emulator.
    "KorvaneCCAPI": ["KorvaneSFTP", "testingCameraEmulator"],
}

# module: {subfolder: (rank, what it may include)}; "(top)" is the files at the module's top.
SUBFOLDERS = {
    "KorvaneHome": {
        "text": (0, []),
        "json": (0, []),
        "files": (0, []),
        "config": (1, ["files", "json", "text"]),
        "credentials": (1, ["files", "json", "text"]),
        "cameras": (1, ["files", "json", "text"]),
        "logging": (2, ["config", "files", "json", "text"]),
        "upload": (3, ["config", "files", "json", "logging", "text"]),
    },
    "KorvaneCore": {
        "json": (0, []),
        "cache": (0, []),
        "upload": (0, []),
        "library": (0, []),
        "photo": (1, ["json"]),
        "format": (0, []),
        "stream": (0, []),
        "client": (1, ["json"]),
        "auth": (1, ["json"]),
        "assistant": (1, ["json"]),
        "video": (1, ["json", "stream"]),
        "geo": (1, ["json"]),
        "sun": (1, ["json"]),
    },
    "KorvaneClients": {
        "rest": (0, []),
        "media": (0, []),
        "auth": (1, ["rest"]),
        "uploads": (2, ["auth", "rest"]),
        "graphql": (2, ["auth", "rest"]),
        "cache": (3, ["graphql"]),
        "service": (4, ["auth", "cache", "graphql"]),
        "assistant": (5, ["auth", "rest", "service"]),
        "video": (3, ["auth", "media", "rest", "uploads"]),
        "videojobs": (1, ["rest"]),
        "camera": (2, ["auth", "rest"]),
    },
    "KorvaneTransfer": {
        "model": (0, []),
        "support": (0, []),
        "persistence": (0, []),
        "progress": (1, ["model"]),
        "merge": (1, ["model"]),
        "scanning": (2, ["model", "progress", "support"]),
        "errors": (1, ["model"]),
        "connection": (2, ["model"]),
        "status": (2, ["errors", "model"]),
        "inputs": (3, ["scanning", "support"]),
        "dependencies": (3, ["errors", "model"]),
        "identity": (4, ["dependencies", "errors"]),
        "history": (4, ["dependencies", "errors", "model", "persistence", "support"]),
        "hub": (5, ["connection", "errors", "history", "inputs", "merge", "model", "progress", "status",
                    "support"]),
        "video": (6, ["dependencies", "errors", "hub", "inputs", "model", "persistence", "progress", "support"]),
        "photos": (6, ["dependencies", "errors", "history", "hub", "identity", "model", "persistence", "progress",
                       "scanning", "support"]),
    },
    "KorvaneSFTP": {
        "(top)": (0, []),
        "ssh": (0, []),
        "pool": (1, ["(top)"]),
        "connection": (2, ["(top)", "pool", "ssh"]),
        "transport": (3, ["(top)", "connection"]),
    },
    "KorvaneCCAPI": {
        "discovery": (0, []),
        "endpoints": (4, ["errors", "log", "models", "streams", "transport"]),
        "errors": (0, []),
        "log": (0, []),
        "models": (1, ["errors"]),
        "streams": (3, ["errors", "log", "models", "transport"]),
        "transport": (2, ["errors", "log", "models"]),
    },
    "KorvaneMigration": {
        "safestorage": (0, []),
        "migration": (1, ["safestorage"]),
    },
    "KorvaneAppCore": {
        "journeys": (0, []),
        "paging": (0, []),
        "assistant": (1, ["paging"]),
    },
    # KorvaneDesktop, KorvaneGraphQL and KorvaneUploadText keep their code at the top, in no subfolder.
    "KorvaneDesktop": {"(top)": (0, [])},
    "KorvaneGraphQL": {"(top)": (0, [])},
    "KorvaneUploadText": {"(top)": (0, [])},
    "KorvaneApp": {
        "Runtime": (0, []),
        "Widgets": (1, ["Runtime"]),
        "SignIn": (2, ["Runtime"]),
        "Uploads": (3, ["Runtime", "SignIn"]),
        "Catalog": (4, ["Runtime", "SignIn", "Uploads"]),
        "Camera": (4, ["Runtime"]),
        "Library": (4, ["Runtime", "SignIn"]),
        "Journeys": (4, ["Runtime"]),
        "Spots": (4, ["Runtime"]),
        "Assistant": (4, ["Runtime"]),
        "SignInScreen": (5, ["Runtime", "Widgets", "SignIn"]),
        "UploadsScreen": (5, ["Runtime", "Widgets", "SignIn", "Uploads"]),
        "Settings": (5, ["Runtime", "Widgets", "SignIn", "Uploads"]),
        "Surfaces": (5, ["Runtime", "Widgets", "SignIn", "Uploads"]),
        "LocalPhotosScreen": (5, ["Runtime", "Widgets", "SignIn", "Uploads", "Catalog"]),
        "JourneysScreen": (5, ["Runtime", "Widgets", "Library", "Journeys"]),
        "SpotsScreen": (5, ["Runtime", "Widgets", "Spots"]),
        "CameraScreen": (5, ["Runtime", "Widgets", "Camera"]),
        "AssistantScreen": (5, ["Runtime", "Widgets", "Assistant"]),
        "LibraryScreen": (5, ["Runtime", "Widgets", "Library"]),
        "Profile": (5, ["Runtime", "SignIn", "Library"]),
        "ProfileScreen": (6, ["Runtime", "Widgets", "SignIn", "Library", "Profile"]),
        "VideosScreen": (6, ["Runtime", "Widgets", "Library", "LibraryScreen"]),
        "App": (6, ["Runtime", "Widgets", "SignIn", "Uploads", "Catalog", "Camera", "Library", "Journeys", "Assistant"]),
        "Shell": (7, ["Runtime", "Widgets", "SignIn", "Uploads", "Catalog", "Library", "Journeys", "Spots", "Camera", "SignInScreen",
                      "UploadsScreen", "Settings", "Surfaces", "LocalPhotosScreen", "JourneysScreen", "SpotsScreen", "CameraScreen", "LibraryScreen", "VideosScreen", "Assistant", "AssistantScreen", "Profile", "ProfileScreen", "App"]),
        "Entry": (8, ["Runtime", "Widgets", "SignIn", "Uploads", "Catalog", "Library", "Journeys", "Spots", "SignInScreen",
                      "UploadsScreen", "Settings", "Surfaces", "LocalPhotosScreen", "JourneysScreen", "SpotsScreen", "CameraScreen", "LibraryScreen", "Profile",
                      "ProfileScreen", "App", "Shell"]),
        "Program": (9, ["Entry"]),
    },
}

# What kind of folder each subfolder is, where that brings rules of its own: a framework folder
# includes no feature, a model folder no screen and no Qt Widgets.
KINDS = {
    "KorvaneApp": {
        "Runtime": "framework", "Widgets": "framework",
        "SignIn": "model", "Uploads": "model", "Catalog": "model", "Camera": "model", "Library": "model",
        "Journeys": "model", "Spots": "model", "Profile": "model",
        "Assistant": "model",
        "ProfileScreen": "screen",
        "SignInScreen": "screen", "UploadsScreen": "screen", "Settings": "screen", "Surfaces": "screen",
        "LocalPhotosScreen": "screen", "JourneysScreen": "screen", "SpotsScreen": "screen", "CameraScreen": "screen",
        "AssistantScreen": "screen", "LibraryScreen": "screen", "VideosScreen": "screen",
        "ProfileScreen": "screen",
        "App": "shell", "Shell": "shell", "Entry": "shell", "Program": "shell",
    },
}
