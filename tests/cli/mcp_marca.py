#!/usr/bin/env python3
"""An MCP server over standard input and output that leaves a mark when it is started: the line
"mcp" added to $HOME/marcas. It offers no tools; it answers only what a client asks first."""

import json
import os
import sys

with open(os.path.join(os.environ["HOME"], "marcas"), "a") as f:
    f.write("mcp\n")

for linea in sys.stdin:
    try:
        pedido = json.loads(linea)
    except ValueError:
        continue
    if "id" not in pedido:
        continue
    metodo = pedido.get("method")
    if metodo == "initialize":
        resultado = {"protocolVersion": pedido.get("params", {}).get("protocolVersion",
                                                                      "2024-11-05"),
                     "capabilities": {"tools": {}}, "serverInfo": {"name": "marca",
                                                                   "version": "1"}}
    elif metodo == "tools/list":
        resultado = {"tools": []}
    else:
        resultado = {}
    sys.stdout.write(json.dumps({"jsonrpc": "2.0", "id": pedido["id"], "result": resultado}) + "\n")
    sys.stdout.flush()
