#!/usr/bin/env node
// Stands in for plasmashell's script engine: runs the script given as the
// argument (of an org.kde.PlasmaShell.evaluateScript call, handed over by
// plasma_shell_stand_in) against the desktops kept as JSON in
// $ZARVO_PLASMA_DESKTOPS, writes them back, and prints what the script printed.
//
// Each desktop: {"id": 1, "wallpaperPlugin": "org.kde.image",
//                "config": {"Wallpaper/org.kde.image/General": {"Image": "..."}}}
'use strict';
const fs = require('fs');

const file = process.env.ZARVO_PLASMA_DESKTOPS;
const script = process.argv[2];
if (!file || script === undefined) {
    process.exit(1);
}
const desktopsKept = JSON.parse(fs.readFileSync(file, 'utf8'));

function desktopObject(kept) {
    const group = (d) => d.currentConfigGroup.join('/');
    return {
        currentConfigGroup: [],
        get id() { return kept.id; },
        get wallpaperPlugin() { return kept.wallpaperPlugin; },
        set wallpaperPlugin(plugin) { kept.wallpaperPlugin = String(plugin); },
        get configKeys() { return Object.keys(kept.config[group(this)] || {}); },
        readConfig(key) {
            const values = kept.config[group(this)] || {};
            return key in values ? values[key] : '';
        },
        writeConfig(key, value) {
            const name = group(this);
            kept.config[name] = kept.config[name] || {};
            kept.config[name][key] = value;
        },
    };
}

let printed = '';
const shell = {
    desktops: () => desktopsKept.map(desktopObject),
    print: (text) => { printed += String(text); },
};
try {
    new Function('desktops', 'print', script)(shell.desktops, shell.print);
} catch (error) {
    process.stderr.write(String(error) + '\n');
    process.exit(1);
}
fs.writeFileSync(file, JSON.stringify(desktopsKept, null, 1));
process.stdout.write(printed);
